#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built Dorvane package: it holds both programs, the menu entry, the icons, the
# manual pages, the metainfo, the completion, the copyright file and the changelog; the
# desktop entry and the metainfo pass their validators as installed; lintian finds no error
# and no warning that packaging/lintian-overrides does not accept with a reason; and it
# counts the source and build files without their licence line (see check-spdx.sh).
#   packaging/check-package.sh build-package/dorvane_<version>_<arch>.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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
    ./usr/share/doc/dorvane/copyright
    ./usr/share/doc/dorvane/changelog.gz
    ./usr/share/lintian/overrides/dorvane
    ./usr/share/dorvane/translations/dorvane_de.qm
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
# A file manager's "Open With" on a folder passes the folder, which the window then chooses.
for line in 'Exec=dorvane %f' 'MimeType=inode/directory;'; do
    grep -qxF "$line" "$root/usr/share/applications/$id.desktop" \
        || { echo "$id.desktop: no line $line" >&2; status=1; }
done
# The metainfo passes even the pedantic checks, but for those named here with their reasons
# (the URLs are not fetched: the check runs without a network).
explained=(
    # The id is the reverse domain name with the program's name as written, as the desktop
    # entry's and the icon's file names are; lower-casing it would rename all three.
    cid-contains-uppercase-letter
)
appstreamcli validate --pedantic --no-net --no-color \
    "$root/usr/share/metainfo/$id.metainfo.xml" >"$root/appstream.log" 2>&1 || true
unexplained=$(grep -E '^[EWIP]: ' "$root/appstream.log" |
    grep -vwF -f <(printf '%s\n' "${explained[@]}") || true)
if [ -n "$unexplained" ] || ! grep -q 'Validation was successful' "$root/appstream.log"; then
    cat "$root/appstream.log" >&2
    status=1
fi
# Each page must format without a warning from groff.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || true
    [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings" >&2; status=1; }
done

# lintian: every error and warning fails the check unless the overrides accept it; each
# override in the package (packaging/lintian-overrides) needs its reason, a comment right
# above it (the file's opening comment, up to its first blank line, is no reason).
awk 'BEGIN { header = 1 }
     /^[[:space:]]*$/ { header = 0; reason = 0; next }
     /^#/ { if (!header) reason = 1; next }
     { if (!reason) { print "lintian-overrides:" FNR ": no reason above: " $0; bad = 1 }
       header = 0 }
     END { exit bad }' "$root/usr/share/lintian/overrides/dorvane" >&2 || status=1
if ! lintian --fail-on error,warning --display-info "$deb" >"$root/lintian.log" 2>&1; then
    status=1
fi
grep -v 'running with root privileges is not recommended' "$root/lintian.log" >&2 || true
# What the overrides accepted, shown apart: with --show-overrides lintian fails on them too.
lintian --show-overrides "$deb" 2>/dev/null | grep -A1 '^N: ' | grep -v '^--$' || true
# An override that no longer matches anything is taken out rather than kept.
if grep -qE 'unused-override|mismatched-override' "$root/lintian.log"; then
    status=1
fi

# Every source and build file carries the licence line.
"$here/check-spdx.sh" "$here/.." >&2 || status=1

[ $status -eq 0 ] && echo "$(basename "$deb"): ${#expected[@]} files present, desktop entry and metainfo valid, lintian clean"
exit $status
