# Prints "lat lon" for the centre of a Maidenhead locator, or for a "lat,lon" position as it is,
# worked out apart from the program's own code. Use: awk -v p=FN31pr -f locator_centre.awk
BEGIN {
    if (p ~ /,/) { split(p, a, ","); printf "%s %s\n", a[1], a[2]; exit }
    u = toupper(p); n = length(u)
    lon = -180; lat = -90; w = 20; h = 10
    lon += (index("ABCDEFGHIJKLMNOPQR", substr(u, 1, 1)) - 1) * w
    lat += (index("ABCDEFGHIJKLMNOPQR", substr(u, 2, 1)) - 1) * h
    if (n >= 4) { w /= 10; h /= 10; lon += substr(u, 3, 1) * w; lat += substr(u, 4, 1) * h }
    if (n >= 6) { w /= 24; h /= 24
        lon += (index("ABCDEFGHIJKLMNOPQRSTUVWX", substr(u, 5, 1)) - 1) * w
        lat += (index("ABCDEFGHIJKLMNOPQRSTUVWX", substr(u, 6, 1)) - 1) * h }
    if (n >= 8) { w /= 10; h /= 10; lon += substr(u, 7, 1) * w; lat += substr(u, 8, 1) * h }
    printf "%.12f %.12f\n", lat + h / 2, lon + w / 2
}
