#!/usr/bin/env bash
# The Debian package, checked as a user's machine would see it.
# Usage: package_test.sh STEP BUILD_DIR WORK_DIR VERSION SOURCE_DIR
#   build    makes the package from BUILD_DIR with cpack (no second build) and unpacks it into
#            WORK_DIR/root with dpkg-deb -x; the other steps read that root
#   lintian  lintian finds no error in the package
#   files    every desktop entry, the AppStream metadata and the MIME types pass the tools made
#            to check them
#   prefix   cmake --install into a prefix with spaces and quotes: the entries' Exec lines, read as
#            the desktop reads them, run the installed binary on the installed pack
#   run      the unpacked binary runs: its version, check, a headless script, imports of the
#            installed demo pack's add-ons, list and remove; the four add-on types reach the
#            importer's entry through the caches the desktop builds; the man page has every
#            command and option
# A missing tool skips the step (exit 77), except in CI, where it fails: scripts/deps.sh installs
# them all when MAROWAY_DEPS_PACKAGE is set.
set -euo pipefail
step=$1 build=$2 work=$3 version=$4 source=$5
root=$work/root
types=(mcpack mcaddon mcworld mctemplate)

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [ -n "${CI:-}" ]; then
            echo "error: $tool is missing (scripts/deps.sh installs it with MAROWAY_DEPS_PACKAGE=1)" >&2
            exit 1
        fi
        echo "skipped: $tool is not installed (scripts/package.sh installs it)"
        exit 77
    done
}
fail() { echo "error: $*" >&2; exit 1; }
deb() { ls "$work"/out/maroway_*.deb; }

if [ "$step" != build ] && [ "$step" != prefix ] && ! ls "$work"/out/maroway_*.deb >/dev/null 2>&1; then
    echo "skipped: package.build made no package"
    exit 77
fi

case $step in
build)
    rm -rf "$work"  # a skipped build leaves no package of an earlier run behind
    need cpack dpkg-shlibdeps file dpkg-deb
    mkdir -p "$work/out"
    cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    arch=$(dpkg --print-architecture)
    [ -f "$work/out/maroway_${version}_$arch.deb" ] ||
        { ls "$work/out"; fail "no maroway_${version}_$arch.deb"; }
    dpkg-deb -x "$(deb)" "$root"
    # The PNG icons are rendered when configuring finds rsvg-convert.
    for size in 16 22 24 32 48 64 128 256; do
        [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/maroway.png" ] && continue
        need rsvg-convert
        fail "no ${size}x$size icon: configure $build again now that rsvg-convert is installed"
    done
    ;;

lintian)
    need lintian
    # Info tags are printed too, for the record; an error fails.
    lintian --display-info --fail-on error "$(deb)"
    ;;

files)
    need desktop-file-validate appstreamcli xmllint
    for entry in "$root"/usr/share/applications/*.desktop; do
        out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "$entry: $out"
        for key in Name Comment; do
            for lang in ru pt; do
                grep -q "^$key\[$lang\]=." "$entry" || fail "$entry has no ${key}[$lang]"
            done
        done
    done
    # --strict: a warning fails too, not only an error. The tree's check also finds the desktop
    # entry the metadata launches.
    appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml
    appstreamcli validate-tree --no-net --strict "$root"
    # shared-mime-info ships its schema as the DTD inside its own database's source.
    dtd=$work/shared-mime-info.dtd
    sed -n '/^<!DOCTYPE mime-info \[/,/^\]>/{/^<!DOCTYPE/d;/^\]>/d;p}' \
        /usr/share/mime/packages/freedesktop.org.xml >"$dtd"
    grep -q '<!ELEMENT mime-info' "$dtd" || fail "no mime-info DTD in shared-mime-info's freedesktop.org.xml"
    xmllint --noout --dtdvalid "$dtd" "$root"/usr/share/mime/packages/maroway.xml
    ;;

prefix)
    need python3
    prefix="$work/prefix/it's a \$HOME (test)"
    rm -rf "$work/prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    # Exec as the desktop entry rules read it: the string value's escapes, then arguments split
    # at spaces outside double quotes, inside which a backslash escapes " ` $ and itself.
    exec_argv() {
        python3 - "$1" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))[5:].rstrip("\n")
value, i = "", 0
while i < len(line):
    if line[i] == "\\" and i + 1 < len(line):
        value += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(line[i + 1], "\\" + line[i + 1])
        i += 2
    else:
        value += line[i]
        i += 1
args, arg, quoted, i = [], None, False, 0
while i < len(value):
    c = value[i]
    if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
        arg, i = (arg or "") + value[i + 1], i + 2
        continue
    if c == '"':
        quoted, arg = not quoted, arg or ""
    elif c == " " and not quoted:
        if arg is not None:
            args.append(arg)
        arg = None
    else:
        arg = (arg or "") + c
    i += 1
if arg is not None:
    args.append(arg)
print("\n".join(args))
PY
    }
    launcher=$(exec_argv "$prefix/share/applications/maroway.desktop")
    [ "$launcher" = "$prefix/bin/maroway"$'\n'--pack$'\n'"$prefix/share/maroway/packs/demo" ] ||
        fail "the launcher's Exec reads as: $launcher"
    importer=$(exec_argv "$prefix/share/applications/maroway-import.desktop")
    [ "$importer" = "$prefix/bin/maroway"$'\n'%F ] || fail "the importer's Exec reads as: $importer"
    out=$("$prefix/bin/maroway" check --pack "$prefix/share/maroway/packs/demo") || fail "check: $out"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix"/share/applications/*.desktop
    fi
    rm -rf "$work/prefix"
    ;;

run)
    need update-mime-database update-desktop-database
    bin=$root/usr/bin/maroway
    pack=$root/usr/share/maroway/packs/demo
    tmp=$(mktemp -d "$work/run.XXXXXX")
    export XDG_DATA_HOME=$tmp/xdg XDG_CACHE_HOME=$tmp/cache HOME=$tmp/home

    # One version everywhere: the binary, the package, the changelog and the AppStream release.
    [ "$("$bin" --version)" = "maroway $version" ] || fail "--version says '$("$bin" --version)', not 'maroway $version'"
    [ "$(dpkg-deb -f "$(deb)" Version)" = "$version" ] || fail "the package's version is not $version"
    zcat "$root/usr/share/doc/maroway/changelog.gz" | head -1 | grep -qF "maroway ($version)" ||
        fail "the changelog's entry is not version $version"
    grep -qF "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
        fail "the AppStream release is not version $version"
    # Depends came from the binary's libraries.
    dpkg-deb -f "$(deb)" Depends | grep -q 'libzip' || fail "Depends lacks the libraries: $(dpkg-deb -f "$(deb)" Depends)"
    [ "$(dpkg-deb -f "$(deb)" Recommends)" = "xdg-utils, libfile-mimeinfo-perl" ] ||
        fail "Recommends is not what the desktop's own open needs: $(dpkg-deb -f "$(deb)" Recommends)"

    # The man page documents every command the binary has.
    commands=$("$bin" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
    [ -n "$commands" ] || fail "no commands in maroway --help"
    man=$(zcat "$root/usr/share/man/man1/maroway.1.gz")
    page=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' <<<"$man")
    for c in $commands; do
        grep -qE "^\.BI? \"?$c( |\"|$)" <<<"$page" || fail "the man page's COMMANDS has no '$c'"
    done
    # ... and every option of the binary and of each command (roff writes - as \-).
    for c in "" $commands; do
        for option in $("$bin" $c --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
            grep -qF -- "${option//-/\\-}" <<<"$man" || fail "the man page has no ${c:-maroway} $option"
        done
    done
    # The installed pack passes its maker's check; without --pack the installed binary takes the
    # pack installed beside it, not the one of the build tree it was made in.
    out=$("$bin" check) || fail "check found problems in the installed pack: $out"
    [[ $out == "$pack: no problems "* ]] || fail "check did not check the installed pack: $out"

    # The demo script, headless on the installed pack.
    mkdir -p "$tmp/data/com.mojang"
    env -u LANGUAGE "$bin" --headless --locale en --pack "$pack" --script "$source/tests/scripts/demo.mwscript" \
        --data-dir "$tmp/data" --games-dir "$tmp/data/com.mojang" >"$tmp/transcript.txt" ||
        { cat "$tmp/transcript.txt"; fail "the demo script failed on the installed pack"; }

    # Each of the installed pack's add-ons, imported into an empty games folder.
    games=$tmp/games/com.mojang
    mkdir -p "$games"
    installed=()
    for addon in "$pack"/addons/*; do
        out=$("$bin" import "$addon" --games-dir "$games") || fail "import $addon: $out"
        while IFS= read -r dest; do
            [ -f "$dest/manifest.json" ] || fail "import $addon: no manifest.json in $dest"
            installed+=("${dest#"$games"/}")
        done < <(sed -n 's/.* -> \(.*\) ([a-z]*)$/\1/p' <<<"$out")
        grep -q ' -> ' <<<"$out" || fail "import $addon reported no pack: $out"
    done
    # list shows each of them; remove moves one to the trash, and list no longer shows it.
    out=$("$bin" list --games-dir "$games") || fail "list: $out"
    for folder in "${installed[@]}"; do
        grep -qF "  $folder  " <<<"$out" || fail "list does not show $folder: $out"
    done
    out=$("$bin" remove "${installed[0]}" --games-dir "$games") || fail "remove ${installed[0]}: $out"
    [ -e "$XDG_DATA_HOME/Trash/files/$(basename "${installed[0]}")" ] || fail "remove put nothing in the trash: $out"
    ! "$bin" list --games-dir "$games" | grep -qF "  ${installed[0]}  " || fail "list still shows ${installed[0]}"

    # File manager road: extension -> MIME type (the database built from our XML) -> entries that
    # open it (the desktop's cache), as the package's triggers build them.
    mkdir -p "$tmp/mime/packages" "$tmp/applications"
    cp "$root/usr/share/mime/packages/maroway.xml" "$tmp/mime/packages/"
    cp "$root"/usr/share/applications/*.desktop "$tmp/applications/"
    update-mime-database "$tmp/mime"
    update-desktop-database "$tmp/applications"
    for ext in "${types[@]}"; do
        type=$(awk -F: -v g="*.$ext" '$3 == g {print $2}' "$tmp/mime/globs2")
        [ "$type" = "application/x-$ext" ] || fail ".$ext maps to '$type', not application/x-$ext"
        grep -qx "$type application/zip" "$tmp/mime/subclasses" || fail "$type is no kind of zip file"
        grep -q "^$type=.*maroway-import\.desktop;" "$tmp/applications/mimeinfo.cache" ||
            fail "the importer's entry does not open $type"
        grep -qF "<mediatype>$type</mediatype>" "$root"/usr/share/metainfo/*.metainfo.xml ||
            fail "the AppStream metadata does not provide $type"
    done
    grep -q '^Exec=/usr/bin/maroway %F$' "$root/usr/share/applications/maroway-import.desktop" ||
        fail "the importer's entry does not open the files in the app's import panel (/usr/bin/maroway %F)"
    rm -rf "$tmp"
    ;;

*)
    fail "unknown step $step"
    ;;
esac
