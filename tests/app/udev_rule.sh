#!/usr/bin/env bash
# The package's udev rule against bridges in a made-up sysfs, as udev itself applies it: a port the
# program adopts as the meter's (its USB device's product string names a "USB to UART Bridge",
# whoever made it) gets uaccess and is left alone by ModemManager; any other keeps the usual
# rights. udevadm runs in a mount namespace of its own, with the made-up sysfs as /sys and only
# this rule, so nothing of the machine's devices, rules, /dev or /run is read or changed.
#   udev_rule.sh RULE_FILE
set -euo pipefail
rule=$1

if [ "$(id -u)" -ne 0 ] || ! command -v udevadm >/dev/null || ! unshare -m true 2>/dev/null; then
  echo "SKIP: needs root, udevadm and a mount namespace"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sys=$work/sys
mkdir -p "$sys/class/tty" "$sys/bus/usb" "$sys/bus/usb-serial" "$work/rules" "$work/empty" \
  "$work/dev" "$work/run"
install -m 644 "$rule" "$work/rules/"

# A USB device with one interface and its serial port ttyUSB<n>, as the kernel lays them out.
bridge() { # n vendor product "product string" (empty: the device has none)
  local n=$1 usb=$sys/devices/pci0000:00/0000:00:14.0/usb1/1-$1
  local port=$usb/1-$n:1.0/ttyUSB$n
  mkdir -p "$port/tty/ttyUSB$n"
  printf 'DEVTYPE=usb_device\nDRIVER=usb\nPRODUCT=%s/%s/100\n' "$2" "$3" >"$usb/uevent"
  echo "$2" >"$usb/idVendor"
  echo "$3" >"$usb/idProduct"
  [ -z "$4" ] || echo "$4" >"$usb/product"
  ln -s ../../../../../bus/usb "$usb/subsystem"
  echo 'DEVTYPE=usb_interface' >"$usb/1-$n:1.0/uevent"
  ln -s ../../../../../../bus/usb "$usb/1-$n:1.0/subsystem"
  : >"$port/uevent"
  ln -s ../../../../../../../bus/usb-serial "$port/subsystem"
  printf 'MAJOR=188\nMINOR=%s\nDEVNAME=ttyUSB%s\n' "$n" "$n" >"$port/tty/ttyUSB$n/uevent"
  echo "188:$n" >"$port/tty/ttyUSB$n/dev"
  ln -s ../../../../../../../../../class/tty "$port/tty/ttyUSB$n/subsystem"
  ln -s "../../devices/pci0000:00/0000:00:14.0/usb1/1-$n/1-$n:1.0/ttyUSB$n/tty/ttyUSB$n" \
    "$sys/class/tty/ttyUSB$n"
}

# n, vendor, product, product string, whether the program adopts it (and so the rule must match)
cases=(
  "0|10c4|ea60|CP2102 USB to UART Bridge Controller|yes"
  "1|1a86|7523|USB to UART Bridge|yes"
  "2|10c4|ea60|ESP32 DevKit|no"
  "3|0403|6001|FT232R USB UART|no"
  "4|1a86|7523|usb to uart bridge|no"
  "5|10c4|ea60||no"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r n vendor product name _ <<<"$entry"
  bridge "$n" "$vendor" "$product" "$name"
done

# What udev gives each port: its properties, one port after another.
: >"$work/dev/null"
unshare -m bash -c '
  set -e
  mount --bind /dev/null "$1/dev/null"
  mount --bind "$1/sys" /sys
  mount --bind "$1/rules" /usr/lib/udev/rules.d
  for folder in /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d; do
    [ ! -d "$folder" ] || mount --bind "$1/empty" "$folder"
  done
  mount --rbind "$1/dev" /dev
  mount --bind "$1/run" /run
  shift
  for n in "$@"; do
    echo "== ttyUSB$n"
    SYSTEMD_DEVICE_VERIFY_SYSFS=0 udevadm test --action=add "/sys/class/tty/ttyUSB$n" 2>/dev/null
  done
' rule "$work" $(printf '%s\n' "${cases[@]}" | cut -d'|' -f1) >"$work/out"

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r n vendor product name adopted <<<"$entry"
  properties=$(sed -n "/^== ttyUSB$n\$/,/^== /p" "$work/out")
  grep -q '^SUBSYSTEM=tty$' <<<"$properties" || {
    echo "FAIL: udev did not read ttyUSB$n"
    failed=1
    continue
  }
  got=no
  grep -q '^TAGS=.*:uaccess:' <<<"$properties" && grep -q '^ID_MM_DEVICE_IGNORE=1$' \
    <<<"$properties" && got=yes
  if [ "$got" != "$adopted" ]; then
    echo "FAIL: $vendor:$product \"$name\": the rule gives access: $got, expected: $adopted"
    failed=1
  else
    echo "ok: $vendor:$product \"$name\": access $got"
  fi
done
exit $failed
