#!/bin/sh
# The command on the PATH. The program keeps its settings and the engineer's
# files in its own directory, so each user runs a copy of the installed
# program directory in their data directory: made at the first start and
# brought up to date when another version is installed. The engineer's own
# files there (the view configuration, saved configurations) are kept.
set -eu
here=$(dirname "$(readlink -f "$0")")
installed="$here/../lib/dravoneth"
own="${XDG_DATA_HOME:-$HOME/.local/share}/dravoneth"
if [ ! -f "$own/VERSION" ] || ! cmp -s "$installed/VERSION" "$own/VERSION"; then
  mkdir -p "$own"
  cp -R -n "$installed/." "$own/"
  # The programs and the shipped archives follow the installed version.
  for file in dravoneth drivesim sltool VERSION; do
    cp -f "$installed/$file" "$own/$file"
  done
  cp -R -f "$installed/Archives/." "$own/Archives/"
fi
exec "$own/dravoneth" "$@"
