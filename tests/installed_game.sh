#!/bin/sh
# `cmake --install` into a temporary prefix, then the installed game: its version, the files a
# desktop expects (launcher, icons, metainfo, man page), no review sheets or cook state shipped,
# fonts the system has named rather than copied, and one whole self-played game started from the
# prefix with no hint where its resources are.
# Usage: installed_game.sh CMAKE BUILD_DIR VERSION APP_ID
cmake=$1 build=$2 version=$3 id=$4
prefix=$(mktemp -d) || exit 2
trap 'rm -rf "$prefix"' EXIT
faults=0
fault() { echo "installed_game: $*"; faults=$((faults + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || {
  cat "$prefix/install.log"; echo "installed_game: cmake --install failed"; exit 1; }

got=$("$prefix/bin/eyeclinic" --version 2>&1)
[ "$got" = "eyeclinic $version" ] || fault "--version says \"$got\", not \"eyeclinic $version\""

share=$prefix/share
for f in "applications/$id.desktop" "metainfo/$id.metainfo.xml" man/man6/eyeclinic.6 \
         "icons/hicolor/scalable/apps/$id.svg" eyeclinic/res/fonts/fonts.tsv eyeclinic/res/en.txt; do
  [ -f "$share/$f" ] || fault "share/$f not installed"
done
for s in 16 22 24 32 48 64 128 256 512; do
  icon=$share/icons/hicolor/${s}x$s/apps/$id.png
  [ -f "$icon" ] || { fault "no ${s}x$s icon"; continue; }
  # The PNG's width and height, big-endian at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${s}x$s" ] || fault "the ${s}x$s icon is $dims"
  [ -f "$share/eyeclinic/res/icons/eyeclinic-$s.png" ] || fault "res/icons/eyeclinic-$s.png (the window's icon) not installed"
done
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fault "the launcher has no Icon=$id"

shipped=$(cd "$share/eyeclinic/res" && find . -mindepth 1 -name '.*' -o -name 'contact-sheet.png' -o -name 'preview-*')
[ -z "$shipped" ] || fault "not for shipping: $shipped"

# Every font the table names is there: the system's by its absolute path, a copy by its name.
while IFS="$(printf '\t')" read -r name file; do
  case "$file" in
    /*) [ -f "$file" ] || fault "fonts.tsv: $name names $file, which is missing" ;;
    *) [ -f "$share/eyeclinic/res/fonts/$file" ] || fault "fonts.tsv: $name names $file, not installed" ;;
  esac
done <"$share/eyeclinic/res/fonts/fonts.tsv"
for copy in "$share/eyeclinic/res/fonts"/*; do
  base=${copy##*/}
  [ "$base" = fonts.tsv ] && continue
  if grep -q "	/.*/$base\$" "$share/eyeclinic/res/fonts/fonts.tsv"; then fault "copied $base although the system has it"; fi
done

out=$(cd / && env -u EYECLINIC_RES HOME="$prefix/home" XDG_DATA_HOME="$prefix/data" "$prefix/bin/eyeclinic" --autoplay 2>&1)
status=$?
printf '%s\n' "$out" | tail -n 3
[ $status -eq 0 ] && printf '%s\n' "$out" | grep -qx finished || fault "the installed game did not play to the end (status $status)"
printf '%s\n' "$out" | grep -q "$build" && fault "the installed game used the build tree"

[ $faults -eq 0 ] || exit 1
echo "installed_game: $prefix plays from the prefix"
