#!/usr/bin/env bash
# Plants the faults that would hurt operators most, one at a time, in a scratch copy of the sources,
# and checks that the tests fail for each: a fault the tests let through is a hole in them. Run on
# demand, not in every CI run; it builds the copy once and then rebuilds only what each fault touches.
#
#   tests/plant_faults.sh            every fault, each against the tests named with it
#   tests/plant_faults.sh --full     every fault against the whole suite (slower)
#   tests/plant_faults.sh NAME...    only the faults whose names contain one of the words
#
# The copy and its build stay in $PLANT_FAULTS_DIR when that is set (a second run is then quicker),
# else in a temporary folder that is removed at the end. Exits 1 when any fault survives.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# fault NAME FILE FIND REPLACE TESTS
#   FIND must occur exactly once in FILE (a fault whose code has moved is reported, never skipped);
#   it is replaced by REPLACE, literally. TESTS names the tests meant to catch it, joined by "|" (a
#   ctest -R pattern; each test is also the name of the target that builds it).
faults=()
fault() {
    [ $# -eq 5 ] || { echo "fault: five arguments, got $#: $*" >&2; exit 2; }
    faults+=("$1"$'\x1f'"$2"$'\x1f'"$3"$'\x1f'"$4"$'\x1f'"$5")
}

# A reply whose origin time is not the query's own is taken: an off-path forger sets the clock.
fault "NTP origin check" timesync/ntp_packet.cpp \
    'if (timestampAt(bytes, OriginAt) != sentTransmitTimestamp)' \
    'if (false && timestampAt(bytes, OriginAt) != sentTransmitTimestamp)' \
    'ntppackettest|ntpclienttest'

# The way back counted the wrong way round: the offset is off by the round trip.
fault "NTP offset formula" timesync/ntp_packet.cpp \
    'const std::int64_t back = t3Ns - t4Ns;' \
    'const std::int64_t back = t4Ns - t3Ns;' \
    'ntppackettest|ntpclienttest'

# A save that no longer looks whether another program changed the station since it was shown.
fault "stale-save check" logbook/contacts_store.cpp \
    'if (*current != read)' \
    'if (false && *current != read)' \
    'contactsstoretest|logbookwindowtest'

# Delete removes the first record with the chosen call sign instead of the chosen record itself.
fault "deleting the selected record" logbook/contacts_store.cpp \
    '"DELETE FROM Contacts WHERE rowid = ?1 AND Name = ?2 COLLATE BINARY"' \
    '"DELETE FROM Contacts WHERE rowid = (SELECT rowid FROM Contacts WHERE Name = ?2 COLLATE BINARY ORDER BY rowid LIMIT 1) AND ?1 IS NOT NULL"' \
    'contactsstoretest|logbookwindowtest'

# The same in the window: Delete hands the store the first record with the chosen call sign, not the
# chosen record itself.
fault "deleting the selected record, window" logbook/log_book.cpp \
    'deleted = store_.remove(record);' \
    'deleted = store_.remove(store_.records().at(store_.callSigns().indexOf(record.callSign)));' \
    'logbookwindowtest'

# Delete goes ahead whatever the operator answers to "Delete the station ...?".
fault "delete without the operator's word" logbook/log_book.cpp \
    'if (yes)' \
    'if (yes || !yes)' \
    'logbookwindowtest'

# Labels left over the controls they were made after: "UTC Time:" takes the Auto Time Sync box's clicks.
fault "controls above labels" shell/forms.cpp \
    'raiseInputControls(form);' \
    'static_cast<void>(form);' \
    'windowcontrolstest'

# The beacon schedule read by UTC's minute instead of the PC's local one.
fault "schedule key in UTC" beacons/schedule.cpp \
    'return moment.toLocalTime().time().toString(QStringLiteral("mm:ss"));' \
    'return moment.toUTC().time().toString(QStringLiteral("mm:ss"));' \
    'scheduletest|beacontrackertest'

# The 1000 s limit gone: a server an hour out steps the clock unasked, even in the automatic sync.
fault "1000 s step limit" timesync/step_limit.cpp \
    'return offsetNs > PanicThresholdNs || offsetNs < -PanicThresholdNs;' \
    'return false && (offsetNs > PanicThresholdNs || offsetNs < -PanicThresholdNs);' \
    'steplimittest|ntpclienttest|timesyncclienttest'

# The log book opened from the main window starts empty instead of with the call sign shown there.
fault "call sign handed to the log book" logbook/log_book.cpp \
    'Text1->setText(handedCallSign::take());' \
    'Text1->setText(QString());' \
    'logbookwindowtest'

# A failed NTP exchange ("... Clock not synchronised") is not told to the screen reader.
fault "failed exchange told" timesync/sync_log.cpp \
    '|| text.endsWith(NotSynchronised) || text.endsWith(NotSynchronized))' \
    '|| text.endsWith(NotSynchronized))' \
    'synclogtest'

# The marking follows the beacon due a slot ago: the one the tracker found before this check.
fault "marking the due beacon" beacons/beacon_monitor_form.cpp \
    'const QString dueCall = tracker_->dueCall();' \
    'const QString dueCall = markedCall_;' \
    'beaconmonitortest|propagationmaptest'

# The check's tolerance compared with the signed offset: any clock that is ahead passes.
fault "tolerance against the signed offset" timesync/clock_verdict.h \
    'const double magnitude = offsetMs < 0 ? -offsetMs : offsetMs;' \
    'const double magnitude = offsetMs;' \
    'clockchecktest|clockhealthtest'

# Root delay read unsigned: a slightly negative one becomes 32768 s and an honest server is refused.
fault "signed root delay" timesync/ntp_packet.cpp \
    'shortTimeNs(bytes, RootDelayAt, true)' \
    'shortTimeNs(bytes, RootDelayAt, false)' \
    'ntppackettest'

# The verdict from the offset alone: a reply with a round trip of seconds still passes 100 ms.
fault "verdict without its bound" timesync/clock_check.cpp \
    'return clockVerdict(ms(best.offsetNs), ms(best.errorBoundNs()), request.toleranceMs);' \
    'return clockVerdict(ms(best.offsetNs), 0, request.toleranceMs);' \
    'clockchecktest'

# A step measured before the clock was changed is made all the same: the clock moves twice.
fault "stale measurement" timesync/sync_client.cpp \
    'if (moved > ClockChangedAfterNs || moved < -ClockChangedAfterNs) {' \
    'if (false) {' \
    'ntpclienttest'

# One reply steps the clock, with nothing to show it is right.
fault "step on one reply" timesync/ntp_client.cpp \
    'if (replies < MinimumRepliesForAStep) {' \
    'if (false) {' \
    'ntpclienttest'

# A Time-protocol answer set as it was when it came, however long the operator took to say Yes.
fault "time set as it was on arrival" timesync/sync_client.cpp \
    'systemTimeAt(now.monotonicNs + step.measured.distanceNs + step.offsetNs)' \
    'systemTimeAt(step.measured.monotonicNs + step.measured.distanceNs + step.offsetNs)' \
    'syncsessiontest'

# A Time-protocol exchange connects at once, however recently the server was asked.
fault "Time-protocol spacing" timesync/time_sync_client.cpp \
    'const qint64 waitMs = serverEtiquette().waitMs(serverKey_);' \
    'const qint64 waitMs = 0;' \
    'timesyncclienttest'

# timedated's word that another service keeps the clock is not asked: the step goes ahead under it.
fault "clock kept by another service" core/platform_clock_unix.cpp \
    'get << Timedated << QStringLiteral("NTPSynchronized");' \
    'get << Timedated << QStringLiteral("NTPSynchronised");' \
    'timedatedclocktest'

# Rig control turned off, or another rig chosen, and the rig keeps the beacon frequency it was tuned to.
fault "rig given back when let go" beacons/monitor_rig.cpp \
    'if (rig_->settings().enabled && settings != rig_->settings())' \
    'if (false && rig_->settings().enabled && settings != rig_->settings())' \
    'monitorrigtest'

# A band choice waits for the next slot instead of marking the beacon on the air.
fault "band choice marks at once" beacons/beacon_monitor_form.cpp \
    'if (tracker_->catchUp(wallClock().now()))' \
    'if (false && tracker_->catchUp(wallClock().now()))' \
    'beaconmonitortest'

# The beacon on the air is told by its label's text, not its call sign (RR90 for RR9O).
fault "beacon told by its label" beacons/beacon_monitor_accessibility.cpp \
    '.arg(beacon.callSign, beacon.tooltip)' \
    '.arg(beacon.caption, beacon.tooltip)' \
    'windowaccessibilitytest'

# A Time-protocol reply read as the start of its second: a right clock is stepped back by up to 1 s.
fault "Time-protocol midpoint" timesync/time_sync_client.cpp \
    '* NsPerSecond + HalfSecondNs;' \
    '* NsPerSecond;' \
    'timesyncclienttest'

# The daily sync steps the clock on one reply, which may be a server's unset clock.
fault "unattended step on one reply" timesync/time_sync_client.cpp \
    '} else if (trigger() == SyncTrigger::Automatic && !StepLimit::exceeds(found.offsetNs)) {' \
    '} else if (false && trigger() == SyncTrigger::Automatic && !StepLimit::exceeds(found.offsetNs)) {' \
    'timesyncclienttest'

# The sign judges a measurement as if it were taken just now, however old it is.
fault "sign ignores the age" timesync/clock_health.cpp \
    'const double hours = std::max<qint64>(0, last.at.msecsTo(now)) / 3'"'"'600'"'"'000.0;' \
    'const double hours = 0;' \
    'clockhealthtest'

full=false
wanted=()
for argument in "$@"; do
    case "$argument" in
    --full) full=true ;;
    -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
    *) wanted+=("$argument") ;;
    esac
done

work=${PLANT_FAULTS_DIR:-}
if [ -z "$work" ]; then
    work=$(mktemp -d /tmp/sparvane-faults.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
src=$work/src
build=$work/build
jobs=$(nproc)

# The sources as they are now, committed or not (ignored files left out). Only files that differ
# from the copy's are replaced, so a build kept from an earlier run rebuilds exactly what changed.
echo "== copying the sources to $src"
stage=$work/stage
rm -rf "$stage"
mkdir -p "$stage" "$src"
git -C "$root" ls-files -z --cached --others --exclude-standard \
    | (cd "$root" && tar --null --files-from=- -cf -) | tar -C "$stage" -xf -
(cd "$stage" && find . -type f -print0) | while IFS= read -r -d '' file; do
    if ! cmp -s "$stage/$file" "$src/$file"; then
        mkdir -p "$(dirname "$src/$file")"
        cp "$stage/$file" "$src/$file"
    fi
done

# Builds what a pattern's tests need (each test is built by the target of its name), or everything
# for --full.
build_copy() { # pattern
    local targets=()
    $full || read -r -a targets <<<"${1//|/ }"
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$jobs" ${targets[@]+--target "${targets[@]}"} >"$work/build.log" 2>&1 \
        || { tail -30 "$work/build.log" >&2; return 1; }
}

run_tests() { # pattern
    if $full; then
        ctest --test-dir "$build" -j "$jobs" >"$work/ctest.log" 2>&1
    else
        ctest --test-dir "$build" -j "$jobs" -R "$1" >"$work/ctest.log" 2>&1
    fi
}

selected() { # name
    [ ${#wanted[@]} -eq 0 ] && return 0
    for word in "${wanted[@]}"; do
        [[ "$1" == *"$word"* ]] && return 0
    done
    return 1
}

# A fault only counts as caught if the same tests pass without it.
all_patterns=()
for entry in "${faults[@]}"; do
    IFS=$'\x1f' read -r name file find replace tests <<<"$entry"
    selected "$name" && all_patterns+=("$tests")
done
if [ ${#all_patterns[@]} -eq 0 ]; then
    echo "no fault matches: ${wanted[*]}" >&2
    exit 2
fi
pattern=$(IFS='|'; echo "${all_patterns[*]}")
echo "== building the copy as it is"
build_copy "$pattern"
echo "== the tests pass without any fault"
if ! run_tests "$pattern"; then
    tail -40 "$work/ctest.log" >&2
    echo "the tests fail without any fault planted; fix them first" >&2
    exit 2
fi

survived=0
results=()
for entry in "${faults[@]}"; do
    IFS=$'\x1f' read -r name file find replace tests <<<"$entry"
    selected "$name" || continue
    echo "== planting: $name ($file)"
    cp "$src/$file" "$work/unplanted"
    if ! FIND="$find" REPLACE="$replace" perl -0pi -e '
            my $n = () = /\Q$ENV{FIND}\E/g;
            die "the text to replace occurs $n times, not once\n" if $n != 1;
            s/\Q$ENV{FIND}\E/$ENV{REPLACE}/;' "$src/$file"; then
        results+=("NOT PLANTED  $name: $file has changed; update its entry")
        survived=$((survived + 1))
        cp "$work/unplanted" "$src/$file"
        continue
    fi
    if ! build_copy "$tests"; then
        results+=("NOT BUILT    $name: the planted fault does not compile; update its entry")
        survived=$((survived + 1))
    elif run_tests "$tests"; then
        results+=("SURVIVED     $name: $( $full && echo 'the whole suite' || echo "$tests") passed")
        survived=$((survived + 1))
    else
        failed=$(grep -E '^\s*[0-9]+ - ' "$work/ctest.log" | sed -E 's/^\s*[0-9]+ - ([^ ]+).*/\1/' | sort -u | tr '\n' ' ')
        results+=("caught       $name: ${failed}")
    fi
    # Copied back, not moved: the file is newer than the faulty build, which is rebuilt next time.
    cp "$work/unplanted" "$src/$file"
done

echo
printf '%s\n' "${results[@]}"
[ "$survived" -eq 0 ] && echo "every planted fault was caught" && exit 0
echo "$survived fault(s) not caught" >&2
exit 1
