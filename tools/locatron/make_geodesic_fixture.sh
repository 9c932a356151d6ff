#!/usr/bin/env bash
# Writes tests/locatron/data/geodesics.txt: the distances and bearings Locatron must give for a
# table of pairs, as GeographicLib's own command-line tool GeodSolve (Debian geographiclib-tools)
# computes them on the WGS84 ellipsoid. The locators' centres are worked out here with awk, apart
# from the program's own code.
# Run: tools/locatron/make_geodesic_fixture.sh > tests/locatron/data/geodesics.txt
set -euo pipefail

pairs=(
    "FN31pr JO65ha"        # the README's example
    "JO65ha FN31pr"        # the same pair backwards
    "FN31pr PM95vr"        # over the pole's side of the Pacific
    "IO91wm QF22le"        # London to Melbourne
    "BL11ch QF56od"        # Honolulu to Sydney, over the antimeridian
    "AA00aa RR99xx"        # the grid's two far corners
    "RR73 AA00"            # squares at the top and bottom rows
    "FN31pr FN31pr"        # one place twice
    "JJ00aa JJ00aa"
    "0,0 0,180"            # antipodes on the equator
    "10,20 -10,-160"       # antipodes off the equator
    "45,0 -44.5,179.5"     # nearly antipodal
    "89.5,0 -89.5,180"     # near the poles
    "-90,0 89.999,45"      # from the south pole
    "0,179.9 0,-179.9"     # a short hop over the antimeridian
    "60,179 60,-179"
    "-33.9,151.2 -33.9,-151.2"
)

# Centre of a locator, or a "lat,lon" position as it is: prints "lat lon".
centre() {
    awk -v p="$1" -f "$(dirname "$0")/locator_centre.awk"
}

echo "# Written by tools/locatron/make_geodesic_fixture.sh with GeodSolve $(GeodSolve --version | awk '{print $NF}'):"
echo "#   GeodSolve -i -p 9 -f                 (lat1 lon1 lat2 lon2) for the short path"
echo "#   GeodSolve -L lat1 lon1 azi1 -a -p 9 -f   (arc 360) for one full turn of its geodesic"
echo "# from to lat1 lon1 lat2 lon2 distance_m bearing_deg long_path_m"
for pair in "${pairs[@]}"; do
    read -r from to <<< "$pair"
    read -r lat1 lon1 <<< "$(centre "$from")"
    read -r lat2 lon2 <<< "$(centre "$to")"
    read -r _ _ azi1 _ _ _ s12 _ <<< "$(echo "$lat1 $lon1 $lat2 $lon2" | GeodSolve -i -p 9 -f)"
    read -r _ _ _ _ _ _ turn _ <<< "$(echo 360 | GeodSolve -L "$lat1" "$lon1" "$azi1" -a -p 9 -f)"
    long=$(awk -v t="$turn" -v s="$s12" 'BEGIN { printf "%.9f", t - s }')
    echo "$from $to $lat1 $lon1 $lat2 $lon2 $s12 $azi1 $long"
done
