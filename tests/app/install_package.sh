#!/bin/bash
# The Debian package: the source package and the binary one built by dpkg-buildpackage in a copy
# of the source tree, as an ordinary user without a home (as Debian's build daemons build, and
# without root: Rules-Requires-Root is no), its dependencies from dpkg-shlibdeps, checked by
# lintian, unpacked into a scratch root with dpkg -x, its desktop entries validated, and the
# installed program started offscreen as an ordinary user. It finds its files beside itself and
# keeps its user's settings, database and logs in the user's data folder, made at the first start.
#   install_package.sh SOURCE_DIR     (as root, for the ordinary user "nobody")
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "$*"; exit 1; }

# build FOLDER LOG [VARIABLE=VALUE...]: the source tree copied to FOLDER/tesselhb, its upstream
# tarball made beside it, and both built there.
build() {
  local folder=$1 log=$2
  shift 2
  mkdir -p "$folder/tesselhb"
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$folder/tesselhb"
  chown -R nobody "$folder"
  (cd "$folder/tesselhb" &&
    runuser -u nobody -- env -i HOME=/nonexistent PATH=/usr/bin:/bin \
      DEB_BUILD_OPTIONS="parallel=$(nproc)" "$@" \
      sh -c 'packaging/upstream-tarball.sh && dpkg-buildpackage -us -uc') >"$log" 2>&1 ||
    { tail -50 "$log"; fail "dpkg-buildpackage failed"; }
}
build "$work/pkg" "$work/build.log"
grep -q "100% tests passed" "$work/build.log" ||
  { tail -50 "$work/build.log"; fail "the package's build ran no test"; }
deb=$(ls "$work"/pkg/tesselhb_*.deb)
changes=$(ls "$work"/pkg/tesselhb_*.changes)

# Reproducible: a second build in another folder, time zone, language and umask makes the same
# package, byte for byte.
build "$work/again/elsewhere" "$work/again.log" TZ=Pacific/Chatham LANG=de_DE.UTF-8 \
  LC_ALL=de_DE.UTF-8 sh -c 'umask 0002 && exec "$@"' umask
tarball=$(ls "$work"/pkg/tesselhb_*.orig.tar.xz)
cmp -s "$tarball" "$work/again/elsewhere/$(basename "$tarball")" ||
  fail "two upstream tarballs of the same source differ"
if ! cmp -s "$deb" "$work/again/elsewhere/$(basename "$deb")"; then
  dpkg-deb -R "$deb" "$work/first"
  dpkg-deb -R "$work/again/elsewhere/$(basename "$deb")" "$work/second"
  diff -rq "$work/first" "$work/second" || true
  fail "two builds of the package differ"
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6widgets6 libsqlcipher0 libudev1 libzip4 qt6-qpa-plugins; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library"
done

# Debian's own checker, on the source package and the binary one: no error and no warning.
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$changes" >"$work/lintian.log" \
  2>&1 || { cat "$work/lintian.log"; fail "lintian finds fault with the package"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.tesselhb.tesselhb.metainfo.xml"
desktop-file-validate "$root/usr/share/applications/org.tesselhb.tesselhb.desktop"
program=$root/usr/lib/tesselhb
for file in TesselHB tesselctl tessel-dbsetup Image/VexaLogo.ico; do
  [ -e "$program/$file" ] || fail "not installed: $file"
done
share=$root/usr/share/tesselhb
for file in UserGuide.pdf data/template.xlsx 1033/TesselHB.qm 2052/TesselHB.qm 1031/TesselHB.qm; do
  [ -e "$share/$file" ] || fail "not installed: share/tesselhb/$file"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/tesselhb/APP.INI ||
  fail "the site's settings are no conffile"
for file in etc/tesselhb/APP.INI usr/bin/tesselhb usr/bin/tesselctl usr/bin/tessel-dbsetup \
  usr/lib/udev/rules.d/70-tesselhb-meter.rules \
  usr/share/icons/hicolor/scalable/apps/org.tesselhb.tesselhb.svg \
  usr/share/man/man1/tesselhb.1.gz usr/share/man/man1/tesselctl.1.gz \
  usr/share/man/man1/tessel-dbsetup.1.gz usr/share/doc/tesselhb/copyright \
  usr/share/doc/tesselhb/changelog.Debian.gz usr/share/bash-completion/completions/tesselctl; do
  [ -e "$root/$file" ] || fail "not installed: $file"
done
# tesselctl's page documents each command's options, with the sections an administrator looks for.
page=$(zcat "$root/usr/share/man/man1/tesselctl.1.gz")
for text in '\-\-idle\-seconds' '\-\-output' '\-\-raw' '\-\-history' '\-\-import' \
  '.SH COMMANDS' '.SH FILES' '.SH ENVIRONMENT' '.SH "SEE ALSO"' '/etc/tesselhb/APP.INI'; do
  grep -qF -- "$text" <<<"$page" || fail "tesselctl.1 lacks $text"
done
# Each command of the description's list on a line of its own.
grep -qx 'patients list' <<<"$page" || fail "tesselctl.1 runs its commands together"
ls "$root/usr/share/doc/tesselhb/"README.md* "$root/usr/share/doc/tesselhb/docs/"user.md* \
  >/dev/null || fail "the README and its pages are not installed"

# An ordinary user, for whom the installed program folder is read-only.
home=$work/home
mkdir "$home"
chown nobody "$home"
as_user() {
  runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$@"
}
status=0
as_user LANG=C.UTF-8 timeout 8 "$root/usr/bin/tesselhb" >"$work/program.log" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$work/program.log"; fail "the program ended by itself ($status)"; }
user=$home/.local/share/TesselHB
for file in APP.INI VEXADATA/Data/CHOLdata1.dat VEXADATA/Data/CHOL.dbg; do
  [ -e "$user/$file" ] || { cat "$work/program.log"; fail "no $file in the user's folder"; }
done
[ "$(stat -c %a "$user")" = 700 ] || fail "the user's folder is open to others"
[ "$(stat -c %a "$user/APP.INI")" = 600 ] || fail "the settings file is open to others"
# A database key of the user's own instead of the public one, and nothing else: the rest is read
# from the site's settings.
[ "$(tr -d '\r' <"$user/APP.INI" | grep -Evc '^(\[DATABASE\]|Password=[0-9a-f]{48})$')" = 0 ] ||
  { cat "$user/APP.INI"; fail "the user's APP.INI is not a key of the user's own alone"; }
[ ! -e "$program/VEXADATA" ] || fail "the program wrote into its installed folder"
[ ! -e "$program/PORTABLE" ] || fail "the installed program folder is marked portable"

# Root may write the installed folder, and still keeps root's files in root's own data folder.
roothome=$work/roothome
mkdir -m 700 "$roothome"
chmod -R u+w "$program"
cp "$root/etc/tesselhb/APP.INI" "$work/default.ini"
status=0
env -i HOME="$roothome" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  timeout 8 "$root/usr/bin/tesselhb" >"$work/root.log" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$work/root.log"; fail "the program ended by itself for root ($status)"; }
[ -e "$roothome/.local/share/TesselHB/VEXADATA/Data/CHOLdata1.dat" ] ||
  { cat "$work/root.log"; fail "root's database is not in root's data folder"; }
[ ! -e "$program/VEXADATA" ] && [ ! -e "$program/CHOLRaw.txt" ] ||
  fail "root's program wrote into the installed folder"
cmp -s "$root/etc/tesselhb/APP.INI" "$work/default.ini" ||
  fail "root's program changed the site's settings"

# Without HOME (cron, systemd) the home folder comes from the password database, never the
# installed folder: nobody's is /nonexistent, which cannot be made.
status=0
runuser -u nobody -- env -i PATH=/usr/bin:/bin "$root/usr/bin/tesselctl" export --format csv \
  --output "$home/out.csv" >"$work/nohome.log" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$work/nohome.log"; fail "tesselctl without HOME: exit $status"; }
grep -q "/nonexistent/.local/share/TesselHB" "$work/nohome.log" ||
  { cat "$work/nohome.log"; fail "tesselctl without HOME did not name the home folder"; }
[ ! -e "$program/VEXADATA" ] || fail "the program without HOME wrote into its installed folder"

# The installed language files: tesselctl speaks German for a German user.
status=0
as_user LANG=de_DE.UTF-8 "$root/usr/bin/tesselctl" download --port 200 >"$work/ctl.log" 2>&1 ||
  status=$?
[ "$status" = 1 ] || { cat "$work/ctl.log"; fail "tesselctl exit $status"; }
grep -q "Der Anschluss des Messgeräts kann nicht geöffnet werden" "$work/ctl.log" ||
  { cat "$work/ctl.log"; fail "tesselctl did not speak German"; }
# The package's own autopkgtest, as a new user runs the installed commands: here on the unpacked
# package rather than through autopkgtest, which would install it into this system.
smoke=$work/smoke
mkdir -m 700 "$smoke"
chown nobody "$smoke"
runuser -u nobody -- env -i PATH="$root/usr/bin:/usr/bin:/bin" AUTOPKGTEST_TMP="$smoke" \
  sh "$source/debian/tests/smoke" >"$work/smoke.log" 2>&1 ||
  { cat "$work/smoke.log"; fail "the package's autopkgtest failed"; }
echo "ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
