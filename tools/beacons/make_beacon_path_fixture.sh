#!/usr/bin/env bash
# Writes tests/beacons/data/beacon_paths.txt: the distance and short-path heading from a home
# locator's centre to a beacon's site, as GeographicLib's command-line tool GeodSolve (Debian
# geographiclib-tools) computes them on the WGS84 ellipsoid. The sites come from beacon-sites.csv,
# the locators' centres from Locatron's fixture script, both apart from the program's own code.
# Run: tools/beacons/make_beacon_path_fixture.sh > tests/beacons/data/beacon_paths.txt
set -euo pipefail
here="$(dirname "$0")"

pairs=(
    "FN31pr VK6RBP"        # Connecticut to Perth, over the Arctic and off the map's left edge
    "JO65ha ZL6B"          # Copenhagen to New Zealand
    "PM95vr CS3B"          # Tokyo to Madeira
)

echo "# Written by tools/beacons/make_beacon_path_fixture.sh with GeodSolve $(GeodSolve --version | awk '{print $NF}'):"
echo "#   GeodSolve -i -p 9 -f   (lat1 lon1 lat2 lon2), home's centre to the beacon's site"
echo "# home beacon lat1 lon1 lat2 lon2 distance_m bearing_deg"
for pair in "${pairs[@]}"; do
    read -r home beacon <<< "$pair"
    read -r lat1 lon1 <<< "$(awk -v p="$home" -f "$here/../locatron/locator_centre.awk")"
    read -r lat2 lon2 <<< "$(awk -F, -v c="$beacon" '$1 == c { print $2, $3 }' "$here/beacon-sites.csv")"
    read -r _ _ azi1 _ _ _ s12 _ <<< "$(echo "$lat1 $lon1 $lat2 $lon2" | GeodSolve -i -p 9 -f)"
    echo "$home $beacon $lat1 $lon1 $lat2 $lon2 $s12 $azi1"
done
