#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root as dpkg would
# install it, checks what lies where, and runs the installed command
# headless against the installed simulator with a fresh home directory.
# Usage: InstallAndRun.sh CPACK BUILD_DIR SOURCE_DIR
set -euo pipefail
cpack=$1 build=$2 source=$3
work=$(mktemp -d /tmp/dravoneth-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && "$cpack" -G DEB -B "$work/package" > "$work/cpack.out") || { cat "$work/cpack.out"; exit 1; }
deb=$(ls "$work"/package/dravoneth_*.deb)
info=$(dpkg-deb --info "$deb")
grep -q "Depends: .*libqt6widgets6" <<< "$info" || { echo "no Qt dependency in the package"; exit 1; }
grep -q "adduser USER dialout" <<< "$info" || { echo "the package does not tell of the dialout group"; exit 1; }
dpkg-deb -x "$deb" "$work/root"

root=$work/root/usr
for file in bin/dravoneth lib/dravoneth/dravoneth lib/dravoneth/drivesim lib/dravoneth/sltool \
    lib/dravoneth/VERSION lib/dravoneth/Demo.sct lib/dravoneth/drivesim.img lib/dravoneth/ViewConfig.ini \
    lib/dravoneth/Archives/Config.sla lib/dravoneth/Archives/UnitService.sla lib/dravoneth/Archives/CurveCreator.sla lib/dravoneth/Archives/Messages.sla \
    lib/dravoneth/PackInst/Load.sct \
    share/applications/dravoneth.desktop share/icons/hicolor/scalable/apps/dravoneth.svg \
    share/doc/dravoneth/README.Debian; do
  [ -e "$root/$file" ] || { echo "missing in the package: /usr/$file"; exit 1; }
done
listing=$(ls "$root"/lib/dravoneth)
if grep -q '^test_\|^bench_' <<< "$listing"; then echo "tests or benchmarks in the package"; exit 1; fi
sections=$(readelf -S "$root/lib/dravoneth/dravoneth")
if grep -q "\.debug_info" <<< "$sections"; then echo "the program is not stripped"; exit 1; fi

# The installed command, not the build tree: a user's copy is made in the
# fresh home directory and logs in to the installed simulator.
export HOME=$work/home XDG_DATA_HOME=
mkdir -p "$HOME"
out=$(DRAVONETH="$root/bin/dravoneth" DRIVESIM="$root/lib/dravoneth/drivesim" \
      "$source/tools/run-with-simulator.sh" "$build" -NoForm -NoAuto \
      "-Script:$HOME/.local/share/dravoneth/Demo.sct" 2>&1) || { echo "$out" | tail -20; exit 1; }
for line in "Device Box1 started" "Pole pairs = " "Demo complete."; do
  grep -q "$line" <<< "$out" || { echo "the installed program did not print '$line':"; echo "$out" | tail -20; exit 1; }
done
[ -x "$HOME/.local/share/dravoneth/dravoneth" ] || { echo "no user copy of the program directory"; exit 1; }
cmp -s "$root/lib/dravoneth/VERSION" "$HOME/.local/share/dravoneth/VERSION" || { echo "user copy not stamped"; exit 1; }
echo "package installed and ran: $(basename "$deb")"
