#!/usr/bin/python3
"""What Orca would find and hear in Sparvane, over AT-SPI: the program runs on an X server of its own
(Xvfb) with a private session bus and accessibility bus, and pyatspi reads its tree, walks its Tab
chain and listens to the events a screen reader speaks from (focus, text and caret, names, checked
states, announcements and notifications shown). No speech synthesiser is involved.

Usage: atspi_walk.py PROGRAM [LOCATRON]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
TAB, ESCAPE, RETURN, UP, DOWN = 0xFF09, 0xFF1B, 0xFF0D, 0xFF52, 0xFF54
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def start_environment(scratch):
    """An X server, a session bus and an accessibility bus of the test's own."""
    env = dict(os.environ)
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    env.update(HOME=scratch, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CACHE_HOME=os.path.join(scratch, "cache"),
               LC_ALL="C.UTF-8", TZ="UTC", NO_AT_BRIDGE="0")
    for name in ("QT_QPA_PLATFORM", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    processes = []
    read_end, write_end = os.pipe()
    processes.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"], pass_fds=[write_end], env=env,
                                      stderr=subprocess.DEVNULL))
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        display += chunk
    os.close(read_end)
    env["DISPLAY"] = ":" + display.decode().strip()

    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, text=True)
    processes.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    launcher = next(path for path in LAUNCHERS if os.path.exists(path))
    processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=env))
    return env, processes


EVENTS = ["object:state-changed:focused", "object:text-changed", "object:text-caret-moved",
          "object:announcement", "object:property-change:accessible-name", "object:state-changed:checked",
          # Orca 43 speaks a notification when it shows: that is how the program tells things.
          "object:state-changed:showing"]
heard = []


def pump(seconds):
    """Lets the accessibility bus deliver its events for the given time."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_for(what, timeout=20.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        pump(step)
    return None


class Heard:
    """One event as a screen reader receives it: what kind, from what, and what it carries."""

    def __init__(self, event):
        import pyatspi
        self.type = event.type
        self.detail1 = event.detail1
        self.data = event.any_data if isinstance(event.any_data, str) else None
        try:
            self.role = event.source.getRole()
            self.name = event.source.name or ""
            self.showing = event.source.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            self.role, self.name, self.showing = None, "", False

    def __repr__(self):
        return "%s(%s) from %s %r%s" % (self.type, self.detail1, self.role, self.name,
                                        " %r" % self.data if self.data is not None else "")


def record(event):
    heard.append(Heard(event))


def told():
    """What was told without moving the focus: announcements, and notifications shown."""
    import pyatspi
    texts = []
    for event in heard:
        if event.type.startswith("object:announcement"):
            texts.append(event.data or event.name)
        elif (event.type.startswith("object:state-changed:showing") and event.detail1
              and event.role == pyatspi.ROLE_NOTIFICATION):
            texts.append(event.name)
    return texts


def focus_events():
    return [e for e in heard if e.type.startswith("object:state-changed:focused") and e.detail1]


# How long after the walk writes the settings the daily sync comes due: time for the program to
# start and the walk to put the focus in the call-sign box first.
DAILY_SYNC_AFTER_S = 14


def rfc868_server():
    """A Time-protocol server on 127.0.0.1 whose reply is too short to be a time, then it closes.
    Its `accepted` list grows by one time stamp per connection."""
    import socket
    import struct
    import threading
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    accepted = []

    def serve():
        while True:
            try:
                connection, _ = server.accept()
            except OSError:
                return
            accepted.append(time.time())
            # Three bytes, never a time: the program must not set the clock (as root it could).
            connection.sendall(struct.pack(">I", int(time.time()) + 2208988800)[:3])
            connection.close()

    threading.Thread(target=serve, daemon=True).start()
    return server, accepted


def main():
    program = os.path.abspath(sys.argv[1])
    locatron_program = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    scratch = tempfile.mkdtemp(prefix="sparvane-atspi-")
    env, processes = start_environment(scratch)
    # pyatspi finds the accessibility bus through the session bus and the display it is given.
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")})
    # The rig is rigctld's network model on a port where nothing answers; home is set for the path.
    config = os.path.join(env["XDG_CONFIG_HOME"], "Sparvane")
    os.makedirs(config)
    time_server, time_queries = rfc868_server()
    # The daily sync, on, comes due a few seconds after the start, against the test's own server.
    last_sync = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 24 * 3600 + DAILY_SYNC_AFTER_S))
    with open(os.path.join(config, "Sparvane.conf"), "w") as settings:
        settings.write("[rig]\nenabled=true\nmodel=2\nport=127.0.0.1:1\nspeed=9600\n")
        settings.write("[sync]\nautoSync=true\nserver=127.0.0.1:%d\nlastSuccess=%s\n"
                       % (time_server.getsockname()[1], last_sync))
    with open(os.path.join(config, "Locatron.conf"), "w") as settings:
        settings.write("[General]\nhome=FN31pr\n")
    # No system bus: whatever a stray key might start, the program cannot reach the clock setter.
    program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/system_bus_socket")
    # The program runs from a copy with its schedule files, so that the log book it writes beside
    # itself is the test's own.
    folder = os.path.join(scratch, "bin")
    os.mkdir(folder)
    shutil.copy(program, folder)
    for name in os.listdir(os.path.dirname(program)):
        if name.endswith(".txt"):
            shutil.copy(os.path.join(os.path.dirname(program), name), folder)
    program = os.path.join(folder, os.path.basename(program))
    sparvane = None
    try:
        import pyatspi

        registry = pyatspi.Registry
        registry.registerEventListener(record, *EVENTS)
        # As root, the program could set this machine's clock from a sync of the walk: it runs
        # without the right to set the clock.
        unprivileged = ["setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time"] if os.geteuid() == 0 else []
        sparvane = subprocess.Popen(unprivileged + [program], env=program_env, cwd=os.path.dirname(program))

        def application():
            desktop = registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name.lower() == "sparvane":
                    return app
            return None

        app = wait_for(application)
        if not check(app is not None, "the program never appeared on the accessibility bus"):
            return

        def window(title_start):
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name.startswith(title_start):
                    return child
            return None

        def descendants(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                yield child
                yield from descendants(child)

        def showing(node):
            return node.getState().contains(pyatspi.STATE_SHOWING)

        def in_combo_box(node):
            parent = node.parent
            while parent is not None:
                if parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                    return True
                parent = parent.parent
            return False

        def extents(node):
            return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def inside(inner, outer):
            return (inner.x >= outer.x and inner.y >= outer.y and inner.x + inner.width <= outer.x + outer.width
                    and inner.y + inner.height <= outer.y + outer.height)

        inputs = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                  pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LINK,
                  pyatspi.ROLE_LIST, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON,
                  pyatspi.ROLE_RADIO_BUTTON}
        top_roles = {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG}

        def check_top_levels(where):
            # Every window of the program says what it is: a window or a dialog, with a name.
            for i in range(app.childCount):
                top = app.getChildAtIndex(i)
                if top is None or not showing(top):
                    continue
                check(top.getRole() in top_roles, "%s: the window %r is a %s" % (where, top.name, top.getRoleName()))
                check(bool(top.name), "%s: a %s has no name" % (where, top.getRoleName()))

        def check_tree(top, where):
            named = 0
            for node in descendants(top):
                role = node.getRole()
                check(role not in top_roles,
                      "%s: %s %r sits inside the window with a window's role" % (where, node.getRoleName(), node.name))
                if role in inputs and showing(node):
                    label = node.name
                    if role == pyatspi.ROLE_COMBO_BOX:
                        for relation in node.getRelationSet():
                            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                                label = relation.getTarget(0).name
                    parent = node.parent
                    check(bool(label), "%s: a showing %s in %s %r has no name"
                          % (where, node.getRoleName(), parent.getRoleName() if parent else "-",
                             parent.name if parent else ""))
                    named += 1
            check(named > 0, "%s: no input control found" % where)

        main_window = wait_for(lambda: window("Sparvane"))
        if not check(main_window is not None, "no window named 'Sparvane'"):
            return
        check(main_window.getRole() == pyatspi.ROLE_FRAME, "the main window is a %s" % main_window.getRoleName())
        check_tree(main_window, "main window")
        check_top_levels("at start")

        def by_name(top, name):
            return next((n for n in descendants(top) if n.name == name), None)

        def focused():
            for node in descendants(app):
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node
            return None

        def press_key(keysym, settle=0.15):
            registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
            pump(settle)

        def activate(top, label_name):
            # Without a window manager a click on a plain label makes the window active.
            label = by_name(top, label_name)
            box = extents(label)
            registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
            pump(0.3)

        def tab_to(name, limit=40):
            for _ in range(limit):
                node = focused()
                if node is not None and node.name == name:
                    return node
                press_key(TAB)
            return None

        def focus_on(top, name):
            """The focus on the control of that name, as the operator puts it there."""
            node = by_name(top, name)
            if node is None:
                return None
            node.queryComponent().grabFocus()
            got = wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), timeout=2.0)
            print("focus on %r: %s" % (name, "yes" if got else "no, it is on %r" % getattr(focused(), "name", None)),
                  flush=True)
            return node if got else None

        def values_sent(combo, key, what):
            """The values a closed drop-down sends, with the focus, for one key."""
            combo.queryComponent().grabFocus()
            check(wait_for(lambda: combo.getState().contains(pyatspi.STATE_FOCUSED), timeout=2),
                  "%s does not take the focus" % what)
            del heard[:]
            press_key(key, settle=0.8)
            return [e.data for e in heard if e.type.startswith("object:text-changed:insert")
                    and e.role == pyatspi.ROLE_COMBO_BOX]

        def no_focus_on_a_window(what):
            windows = [e for e in focus_events() if e.role in top_roles]
            check(not windows, "%s threw the focus to the window: %r" % (what, windows))

        def type_text(text):
            for character in text:
                press_key(ord(character), settle=0.05)
            pump(0.3)

        # The daily sync comes due while the operator types a call sign: the focus stays in the box
        # and every key lands there, before, during and after the sync.
        search = next((n for n in descendants(main_window) if n.name == "Call Sign Search"
                       and n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)), None)
        if check(search is not None, "the main window has no 'Call Sign Search' box"):
            activate(main_window, "Call Sign Search:")
            shown = search.queryText().getText(0, -1)
            search.queryEditableText().setTextContents("")
            search.queryComponent().grabFocus()
            check(wait_for(lambda: search.getState().contains(pyatspi.STATE_FOCUSED), timeout=2),
                  "the call-sign box does not take the focus")
            check(not time_queries, "the daily sync came before the walk was ready; make DAILY_SYNC_AFTER_S longer")
            del heard[:]
            type_text("n0call")
            check(wait_for(lambda: time_queries, timeout=DAILY_SYNC_AFTER_S + 10), "the daily sync never asked the server")
            pump(1.5)
            type_text("abc")
            typed = search.queryText().getText(0, -1)
            print("Call-sign box after the daily sync: %r; told %r" % (typed, told()), flush=True)
            check(typed.lower() == "n0callabc", "keys typed around the daily sync went elsewhere: the box holds %r" % typed)
            no_focus_on_a_window("the daily sync")
            check(focused() is not None and focused().name == "Call Sign Search",
                  "after the daily sync the focus is on %r" % getattr(focused(), "name", None))
            search.queryEditableText().setTextContents(shown)

        # The Tab chain, once round: only controls on screen, with names, the links and the icon among them.
        activate(main_window, "Call Sign Search:")
        frame = extents(main_window)
        visited = []
        for _ in range(40):
            press_key(TAB)
            node = wait_for(focused, timeout=2.0)
            if not check(node is not None, "Tab left nothing focused"):
                break
            key = (node.getRoleName(), node.name)
            if visited and key == visited[0]:
                break
            visited.append(key)
            check(showing(node), "Tab landed on %r, which is not showing" % (key,))
            check(inside(extents(node), frame), "Tab landed on %r outside the window" % (key,))
            check(bool(node.name), "Tab landed on a %s without a name" % node.getRoleName())
        print("Tab chain: " + "; ".join("%s %r" % stop for stop in visited), flush=True)
        names = [name for _, name in visited]
        for expected in ("HamCall DX Spots", "Tropospheric Ducting Forecast", "QTH Ham Classifieds",
                         "Open the synchronization panel", "Search engine: QRZ", "Local Time", "UTC Time",
                         "Call Sign Search", "Auto Time Sync"):
            check(expected in names, "Tab never reaches %r" % expected)
        for hidden in ("Command4", "Synchronize Time", "Back"):
            check(hidden not in names, "Tab reaches %r while it is out of sight" % hidden)
        check(("link", "HamCall DX Spots") in visited, "the DX spots link is not a link")

        # A focused clock box stays still: no change, no caret move, and the window's name stays too.
        box = tab_to("UTC Time")
        if check(box is not None, "Tab never reaches the UTC time box"):
            text = box.queryText().getText(0, -1)
            clock = time.strftime("%H:%M:%S", time.gmtime())
            print("UTC box at focus: %r (test clock %s)" % (text, clock), flush=True)
            check(text.split()[-1][:5] == clock[:5], "the UTC box was not current when the focus came: %r" % text)
            del heard[:]
            pump(5.0)
            still = [e for e in heard if e.type.startswith(("object:text-changed", "object:text-caret-moved",
                                                            "object:property-change:accessible-name"))
                     and e.name in ("UTC Time", "Sparvane")]
            check(not still, "in 5 s with the UTC box focused the program sent %r" % still[:5])

        # The sync panel opens from the keyboard with the focus on its first control, and says so.
        if check(tab_to("Open the synchronization panel") is not None, "Tab never reaches the clock icon"):
            del heard[:]
            press_key(ord(" "), settle=0.5)
            node = wait_for(focused, timeout=2.0)
            labels = [r.getTarget(0).name for r in (node.getRelationSet() if node else [])
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
            check(node is not None and (node.name == "Time server" or "Time server" in labels),
                  "opening the panel left the focus on %r" % (node.name if node else None))
            check(told() == ["synchronization panel open"], "opening the panel told %r" % told())
            no_focus_on_a_window("opening the sync panel")
        check_tree(main_window, "main window with the sync panel")
        check(by_name(main_window, "Synchronize Time") is not None, "no 'Synchronize Time' in the open panel")

        # A synchronisation against the test's own server: the focus stays on the button, the outcome
        # is told once, in plain words (the clock is never set here: no system bus).
        server_field = next((n for n in descendants(main_window) if n.name == "Time server"
                             and n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)), None)
        if check(server_field is not None, "the server box has no text field"):
            server_field.queryEditableText().setTextContents("127.0.0.1:%d" % time_server.getsockname()[1])
            pump(0.2)
            print("Server: %r" % server_field.queryText().getText(0, -1), flush=True)
        sync = focus_on(main_window, "Synchronize Time")
        if check(sync is not None, "Tab never reaches 'Synchronize Time'"):
            del heard[:]
            press_key(ord(" "))
            outcome = wait_for(lambda: [t for t in told() if t.startswith("clock ")], timeout=15)
            pump(1.0)
            print("Sync told: %r" % told(), flush=True)
            check(outcome is not None and len(outcome) == 1 and outcome[0].startswith("clock not set"),
                  "a synchronisation told %r" % told())
            no_focus_on_a_window("a synchronisation")
            node = focused()
            check(node is not None and node.name == "Synchronize Time",
                  "after a synchronisation the focus is on %r" % (node.name if node else None))

        # The monitor: a window of its own; the band chosen from the keyboard is selected, the beacon
        # on the air, the rig's state and the path are told once, and the focus stays on the band.
        monitor_button = by_name(main_window, "NCDXF Beacon Monitor")
        monitor_button.queryAction().doAction(0)
        monitor = wait_for(lambda: window("NCDXF/IARU"))
        if check(monitor is not None, "the beacon monitor did not open"):
            check_tree(monitor, "beacon monitor")
            check_top_levels("with the monitor open")
            activate(monitor, "UTC Time")
            band = focus_on(monitor, "20 m band, 14.100 MHz")
            if check(band is not None, "Tab never reaches '20 m band, 14.100 MHz'"):
                check(band.getRole() == pyatspi.ROLE_RADIO_BUTTON, "a band button is a %s" % band.getRoleName())
                del heard[:]
                press_key(ord(" "))
                check(wait_for(lambda: band.getState().contains(pyatspi.STATE_CHECKED), timeout=3),
                      "the chosen band's button is not checked")
                check(any(e.type.startswith("object:state-changed:checked") and e.detail1
                          and e.name == "20 m band, 14.100 MHz" for e in heard),
                      "choosing a band sent no checked event")
                # Two slot starts: the beacon of each is told once, with its path.
                on_air = wait_for(lambda: len([t for t in told() if t.startswith("On the air: ")]) >= 2, timeout=25)
                check(on_air, "the beacons on the air were not told: %r" % told())
                print("Monitor told: %r" % told(), flush=True)
                beacons = [t for t in told() if t.startswith("On the air: ")]
                check(len(beacons) == len(set(beacons)), "a beacon was told twice: %r" % beacons)
                check(all(" km " in t for t in beacons), "the path is not told with the beacon: %r" % beacons)
                rig = [t for t in told() if t.startswith("rig ")]
                check(rig == ["rig not answering on 127.0.0.1:1"], "the rig's state was told as %r" % rig)
                no_focus_on_a_window("a band choice")
                node = focused()
                check(node is not None and node.name == "20 m band, 14.100 MHz",
                      "after a band choice the focus is on %r" % (node.name if node else None))
                on_air_node = next((n for n in descendants(monitor) if n.name.startswith("On the air: ")), None)
                check(on_air_node is not None and showing(on_air_node), "no showing text names the beacon on the air")
                path = next((n for n in descendants(monitor) if " km " in n.name), None)
                check(path is not None and showing(path), "the path's line is not showing")
                schedule = [n for n in descendants(monitor) if n.getRole() == pyatspi.ROLE_LIST_ITEM
                            and showing(n) and not in_combo_box(n)]
                check(not schedule, "the hidden schedule list exposes %d items as showing" % len(schedule))

            # The follow list: Down says the next beacon and follows nothing; Enter follows.
            follow = next((n for n in descendants(monitor) if n.getRole() == pyatspi.ROLE_COMBO_BOX), None)
            if check(follow is not None, "the monitor has no follow list"):
                values = values_sent(follow, DOWN, "the follow list")
                check(values == ["4U1UN"], "Down in the follow list sent %r" % values)
                check(not [t for t in told() if "following" in t], "Down in the follow list followed a beacon")
                press_key(RETURN, settle=1.0)
                check(any("following 4U1UN" in t for t in told()), "Enter in the follow list told %r" % told())

            # The rig settings: a dialog; Down in "Model" says the model; an error in the port is told once.
            rig_button = by_name(monitor, "Rig...")
            if check(rig_button is not None, "no 'Rig...' button"):
                focus_on(monitor, "Rig...")
                press_key(ord(" "), settle=0.8)
                dialog = wait_for(lambda: next((n for n in [app.getChildAtIndex(i) for i in range(app.childCount)]
                                                if n is not None and n.getRole() == pyatspi.ROLE_DIALOG
                                                and n.name.startswith("Rig")), None), timeout=5)
                if check(dialog is not None, "the rig settings are not a dialog named 'Rig...'"):
                    check_top_levels("with the rig settings open")
                    port = next((n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_TEXT), None)
                    model = next((n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_COMBO_BOX), None)
                    if check(model is not None, "the rig settings have no model list"):
                        values = values_sent(model, UP, "'Model'")
                        check(len(values) == 1 and values[0], "Up in 'Model' sent %r" % values)
                        press_key(DOWN, settle=0.5)  # back to the network model
                    if check(port is not None, "the rig settings have no port field"):
                        port.queryEditableText().setTextContents("localhost")
                        port.queryComponent().grabFocus()
                        check(wait_for(lambda: port.getState().contains(pyatspi.STATE_FOCUSED), timeout=2),
                              "the port field does not take the focus")
                        del heard[:]
                        press_key(RETURN, settle=1.0)  # OK
                        errors = [t for t in told() if t.startswith("Enter rigctld's address")]
                        check(len(errors) == 1, "the port's error was told as %r" % told())
                        node = focused()
                        check(node is not None and node.getRole() == pyatspi.ROLE_TEXT,
                              "after the error the focus is on %r" % (node.name if node else None))
                    press_key(ESCAPE, settle=0.5)

            # Another window in use (a map): the monitor says nothing, over a whole slot.
            by_name(main_window, "T, Texas Map").queryAction().doAction(0)
            texas = wait_for(lambda: window("Texas Map"), timeout=5)
            if check(texas is not None, "the Texas map did not open"):
                box = extents(texas)
                registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
                pump(0.3)
                check(texas.getState().contains(pyatspi.STATE_ACTIVE), "the Texas map is not the window in use")
                del heard[:]
                pump(11.0)
                check(not [t for t in told() if t.startswith(("On the air", "rig "))],
                      "the monitor spoke while another window was in use: %r" % told())
                press_key(ESCAPE)
            activate(monitor, "UTC Time")
            press_key(ESCAPE)
            check(wait_for(lambda: window("NCDXF/IARU") is None, timeout=5), "Escape did not close the monitor")

        # The Log Book: a window; its call-sign list, closed, says the station each arrow key brings.
        by_name(main_window, "Log Book").queryAction().doAction(0)
        log_book = wait_for(lambda: window("Log Book"), timeout=5)
        if check(log_book is not None, "the Log Book did not open"):
            check(log_book.getRole() in top_roles, "the Log Book is a %s" % log_book.getRoleName())
            check_tree(log_book, "Log Book")
            new_call = next((n for n in descendants(log_book) if n.name == "New call sign"
                             and n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)), None)
            add = by_name(log_book, "Add")
            if check(new_call is not None and add is not None, "the Log Book has no 'New call sign' or 'Add'"):
                for call in ("K1ABC", "W1AW"):
                    new_call.queryEditableText().setTextContents(call)
                    add.queryAction().doAction(0)
                    pump(0.5)
            calls = next((n for n in descendants(log_book) if n.getRole() == pyatspi.ROLE_COMBO_BOX), None)
            if check(calls is not None, "the Log Book has no call-sign list"):
                box = extents(log_book)
                registry.generateMouseEvent(box.x + 5, box.y + box.height - 5, "b1c")
                pump(0.3)
                shown = calls.queryText().getText(0, -1)
                values = values_sent(calls, UP if shown == "W1AW" else DOWN, "the call-sign list")
                check(values == ["K1ABC" if shown == "W1AW" else "W1AW"],
                      "an arrow key in the call-sign list (showing %r) sent %r" % (shown, values))
            # Escape over an unsaved edit asks first, and the question is told once; Discard closes.
            name = next((n for n in descendants(log_book) if n.name == "Name"
                         and n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)), None)
            if check(name is not None, "the Log Book has no 'Name' box"):
                name.queryComponent().grabFocus()
                check(wait_for(lambda: name.getState().contains(pyatspi.STATE_FOCUSED), timeout=2),
                      "the 'Name' box does not take the focus")
                type_text("op")
                del heard[:]
                press_key(ESCAPE, settle=0.8)
                asked = [t for t in told() if t.startswith("Save the changes to ")]
                check(len(asked) == 1, "Escape over an unsaved edit told %r" % told())
                question = wait_for(lambda: next((n for n in [app.getChildAtIndex(i) for i in range(app.childCount)]
                                                  if n is not None and n.getRole() == pyatspi.ROLE_ALERT
                                                  and by_name(n, "Discard") is not None), None), timeout=3)
                if check(question is not None, "Escape over an unsaved edit put up no question with 'Discard'"):
                    check(window("Log Book") is not None, "the Log Book closed before the question was answered")
                    by_name(question, "Discard").queryAction().doAction(0)
            else:
                press_key(ESCAPE, settle=0.5)
            check(wait_for(lambda: window("Log Book") is None, timeout=5), "Escape did not close the Log Book")

        # The credits box is a dialog that says its text; the maps are windows that say what they show.
        for opener, title, described in (("About Sparvane", "About Sparvane", "Sparvane UTC Clock"),
                                         ("T, Texas Map", "Texas Map", "Texas"),
                                         ("G, US Grid Square Map", "US Grid Square Map", "Maidenhead")):
            button = by_name(main_window, opener)
            if not check(button is not None, "no %r button" % opener):
                continue
            button.queryAction().doAction(0)
            top = wait_for(lambda: window(title), timeout=5)
            if check(top is not None, "%r did not open" % title):
                check(top.getRole() in top_roles, "%r is a %s" % (title, top.getRoleName()))
                check(described in top.description, "%r describes itself as %r" % (title, top.description))
                check_top_levels("with %r open" % title)
                top.queryComponent().grabFocus()
                box = extents(top)
                registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
                pump(0.3)
                press_key(ESCAPE)
                check(wait_for(lambda: window(title) is None, timeout=5), "Escape did not close %r" % title)

        def check_locatron(top):
            """A field in error is told once with its field, and Enter puts the focus there; a good
            pair of places tells the path once; Escape closes the window."""
            fields = {n.name: n for n in descendants(top) if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)}
            target = fields.get("Target locator")
            home = fields.get("Home locator")
            if not check(target is not None and home is not None, "Locatron's fields are %r" % list(fields)):
                return
            box = extents(top)
            registry.generateMouseEvent(box.x + 5, box.y + box.height - 5, "b1c")
            pump(0.3)
            target.queryEditableText().setTextContents("ZZ99")
            home.queryComponent().grabFocus()
            check(wait_for(lambda: home.getState().contains(pyatspi.STATE_FOCUSED), timeout=2),
                  "Locatron's home field does not take the focus")
            del heard[:]
            press_key(RETURN, settle=0.8)
            errors = told()
            print("Locatron told for a wrong target: %r (described %r)" % (errors, target.description), flush=True)
            check(len(errors) == 1 and errors[0].startswith("Target: ") and errors[0][8:] == target.description,
                  "a wrong target was told as %r" % errors)
            check(target.getState().contains(pyatspi.STATE_FOCUSED), "Enter left the focus off the field in error")
            target.queryEditableText().setTextContents("JO65")
            pump(0.3)
            del heard[:]
            press_key(RETURN, settle=0.8)
            paths = told()
            check(len(paths) == 1 and paths[0].startswith("Short path "), "a good target was told as %r" % paths)
            press_key(ESCAPE, settle=0.5)
            check(wait_for(lambda: locatron.poll() is not None, timeout=5), "Escape did not close Locatron")

        # Locatron, a program of its own: its window is a window that says its name.
        if locatron_program:
            locatron = subprocess.Popen([locatron_program], env=program_env, cwd=scratch)
            try:
                def locatron_app():
                    desktop = registry.getDesktop(0)
                    return next((desktop.getChildAtIndex(i) for i in range(desktop.childCount)
                                 if desktop.getChildAtIndex(i) is not None
                                 and desktop.getChildAtIndex(i).name.lower() == "locatron"), None)
                located = wait_for(locatron_app)
                if check(located is not None, "Locatron never appeared on the accessibility bus"):
                    top = wait_for(lambda: located.getChildAtIndex(0) if located.childCount else None)
                    check(top is not None and top.getRole() in top_roles and top.name.startswith("Locatron"),
                          "Locatron's window is %r" % ((top.getRoleName(), top.name) if top else None,))
                    if top is not None:
                        check_tree(top, "Locatron")
                        check_locatron(top)
            finally:
                locatron.terminate()
                locatron.wait(timeout=10)
    finally:
        time_server.close()
        if sparvane is not None:
            sparvane.terminate()
            try:
                sparvane.wait(timeout=10)
            except subprocess.TimeoutExpired:
                sparvane.kill()
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
