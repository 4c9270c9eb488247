#!/usr/bin/env bash
# Checks a built Dorvane package: it holds both programs, the menu entry, the icons, the
# manual pages, the metainfo and the completion, and the desktop entry and the metainfo pass
# their validators as installed.
#   packaging/check-package.sh build-package/dorvane_<version>_<arch>.deb
set -euo pipefail
deb=$1
id=org.dorvane.Dorvane
expected=(
    ./usr/bin/dorvane
    ./usr/bin/dorvane-cli
    ./usr/share/applications/$id.desktop
    ./usr/share/metainfo/$id.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/$id.svg
    ./usr/share/icons/hicolor/48x48/apps/$id.png
    ./usr/share/man/man1/dorvane.1.gz
    ./usr/share/man/man1/dorvane-cli.1.gz
    ./usr/share/bash-completion/completions/dorvane-cli
)

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
status=0
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$listing" || { echo "$deb lacks $path" >&2; status=1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net --no-color "$root/usr/share/metainfo/$id.metainfo.xml" \
    >"$root/appstream.log" 2>&1 || { cat "$root/appstream.log" >&2; status=1; }
# Each page must format without a warning from groff.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || true
    [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings" >&2; status=1; }
done

[ $status -eq 0 ] && echo "$(basename "$deb"): ${#expected[@]} files present, desktop entry and metainfo valid"
exit $status
