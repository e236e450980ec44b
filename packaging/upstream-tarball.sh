#!/bin/sh
# Writes the upstream tarball that the source package is built from, beside the source folder, as
# Debian names it (tesselhb_<version>.orig.tar.xz, the version being debian/changelog's newest
# without its Debian revision): the source without debian/, build folders and Git's, its members
# sorted, dated by the changelog's entry and owned by nobody in particular, so that one source
# makes one tarball, byte for byte.
#   upstream-tarball.sh [SOURCE_DIR]      (the source folder: by default the current one)
set -eu
cd "${1:-.}"
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
[ "$upstream" != "$version" ] || { echo "$version has no Debian revision" >&2; exit 1; }
stamp=$(dpkg-parsechangelog -S Timestamp)
folder=$(basename "$PWD")
tarball=../tesselhb_$upstream.orig.tar.xz
tar -C .. --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner --mode=go-w \
  --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime \
  --exclude="$folder/debian" --exclude="$folder/build*" --exclude="$folder/.git" \
  --transform="s,^$folder,tesselhb-$upstream," -cf - "$folder" | xz -6 -T1 >"$tarball"
echo "$tarball"
