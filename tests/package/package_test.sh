#!/usr/bin/env bash
# The Debian package as a desk's administrator gets it: built by CPack from this build tree,
# its contents and control fields, lintian, its desktop entry and manual pages, then installed
# into a throwaway root with dpkg, used (caldrin-admin init and check from the installed
# binary) and removed again, leaving no file behind.
#   package_test.sh BUILD_DIR VERSION CPACK
set -euo pipefail

build="$1" version="$2" cpack="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/caldrin-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
arch="$(dpkg --print-architecture)"
deb="$work/out/caldrin_${version}_${arch}.deb"
[[ -f "$deb" ]] || fail "no $deb (made: $(ls "$work/out"))"

# Contents: the three programs and nothing else in /usr/bin, caldrin-server's unit, the media, the desktop entry, the
# icons, the manual pages; no libraries, tests or benchmarks.
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' > "$work/contents"
expected=(
    /usr/bin/caldrin /usr/bin/caldrin-admin /usr/bin/caldrin-server
    /lib/systemd/system/caldrin-server.service
    /usr/share/caldrin/media/CALDRIN.wmv /usr/share/caldrin/media/Lumetra.wmv
    /usr/share/caldrin/media/Creditos.wmv /usr/share/caldrin/media/Intro.wav
    /usr/share/caldrin/media/Click.wav /usr/share/caldrin/media/Fundo.png
    /usr/share/applications/caldrin.desktop
    /usr/share/icons/hicolor/scalable/apps/caldrin.svg
    /usr/share/man/man1/caldrin.1.gz /usr/share/man/man1/caldrin-admin.1.gz
    /usr/share/man/man1/caldrin-server.1.gz
    /usr/share/doc/caldrin/copyright /usr/share/doc/caldrin/changelog.gz
    /usr/share/doc/caldrin/examples/caldrin-backup.service
    /usr/share/doc/caldrin/examples/caldrin-backup.timer
    /etc/caldrin/caldrin.conf
    /usr/share/doc/caldrin/administracao.md
    /usr/share/doc/caldrin/manual/index.html /usr/share/doc/caldrin/manual/estilo.css
    /usr/share/doc/caldrin/manual/FrmPrincipal.html /usr/share/doc/caldrin/manual/FrmPrincipal.png
    /usr/share/doc/caldrin/manual/FrmConsBaseDados.html
    /usr/share/doc/caldrin/manual/FrmConsBaseDados.png
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/caldrin.png")
done
for f in "${expected[@]}"; do
    grep -qx "$f" "$work/contents" || fail "package lacks $f"
done
programs="$(grep -c '^/usr/bin/.' "$work/contents")"
[[ "$programs" == 3 ]] || fail "expected 3 programs in /usr/bin, found $programs"
if grep -E '\.(a|so)$|_test|bench' "$work/contents"; then
    fail "build-only files in the package"
fi

# Control fields: the version from CMake, libraries found by dpkg-shlibdeps, run-time needs.
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Version field"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libqt6multimedia6 libsqlite3-0 libsodium23 qt6-translations-l10n; do
    [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done

[[ "$(dpkg-deb -f "$deb" Recommends)" == *postgresql-client* ]] || fail "Recommends postgresql-client"

# lintian: errors fail the test; warnings are shown.
lintian --tag-display-limit 0 "$deb" > "$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E:' "$work/lintian"; then
    fail "lintian errors"
fi
# Every program has its manual page.
if grep -q 'no-manual-page' "$work/lintian"; then
    fail "a program without its manual page"
fi

# A throwaway root with its own dpkg database: dpkg installs and removes there, nothing on
# this machine's own system changes. Dependencies are this machine's libraries.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
# That root's own account files, for the maintainer script's group.
mkdir -p "$root/etc"
printf 'root:x:0:\n' > "$root/etc/group"
printf 'root:*::\n' > "$root/etc/gshadow"
printf 'root:x:0:0:root:/root:/bin/sh\n' > "$root/etc/passwd"
printf 'root:*:19000:0:99999:7:::\n' > "$root/etc/shadow"
dpkg_root=(dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless
    --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
grep -q '^Status: install ok installed' <<< "$("${dpkg_root[@]}" -s caldrin)" || fail "not installed"

desktop-file-validate "$root/usr/share/applications/caldrin.desktop" || fail "desktop entry"
grep -q '^Categories=.*Office;.*Finance;' "$root/usr/share/applications/caldrin.desktop" ||
    fail "desktop entry categories"

# The backup timer example: valid units, shipped disabled (no link in /etc, no maintainer
# script that would enable it).
if command -v systemd-analyze > /dev/null; then
    examples="$root/usr/share/doc/caldrin/examples"
    sed "s|/usr/bin/caldrin-admin|$root/usr/bin/caldrin-admin|; /^User=/d" \
        "$examples/caldrin-backup.service" > "$work/caldrin-backup.service"
    cp "$examples/caldrin-backup.timer" "$work/"
    systemd-analyze verify "$work/caldrin-backup.service" "$work/caldrin-backup.timer" ||
        fail "systemd units"
    # The server's unit, pointed at the throwaway root's binary and run as this account.
    sed "s|/usr/bin/caldrin-server|$root/usr/bin/caldrin-server|; /^SupplementaryGroups=/d" \
        "$root/lib/systemd/system/caldrin-server.service" > "$work/caldrin-server.service"
    systemd-analyze verify "$work/caldrin-server.service" || fail "caldrin-server unit"
fi
grep -q '^WantedBy=multi-user.target' "$root/lib/systemd/system/caldrin-server.service" ||
    fail "caldrin-server unit has no [Install] section"
# What the installation makes: the group caldrin and the desk's shared folder, root:caldrin
# 2770, and the machine's setting naming it; nothing enabled or started.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[[ "$control" == "conffiles control md5sums postinst " ]] || fail "control files: $control"
[[ ! -e "$root/etc/systemd" ]] || fail "the package enables something at installation"
gid="$(awk -F: '$1 == "caldrin" { print $3 }' "$root/etc/group")"
[[ -n "$gid" ]] || fail "no group caldrin after installation"
[[ "$(stat -c '%a %u %g' "$root/var/lib/caldrin")" == "2770 0 $gid" ]] ||
    fail "/var/lib/caldrin is $(stat -c '%a %u %g' "$root/var/lib/caldrin")"
grep -qx 'home=/var/lib/caldrin' "$root/etc/caldrin/caldrin.conf" || fail "caldrin.conf"
# Configured again (an upgrade), the script leaves the group and the folder as they are.
chmod 2750 "$root/var/lib/caldrin"
dpkg-deb --ctrl-tarfile "$deb" | tar -x -O ./postinst > "$work/postinst"
DPKG_ROOT="$root" sh "$work/postinst" configure || fail "postinst configured again"
[[ "$(grep -c '^caldrin:' "$root/etc/group")" == 1 ]] || fail "group made twice"
[[ "$(stat -c '%a' "$root/var/lib/caldrin")" == 2750 ]] || fail "folder changed on reconfigure"

# The guides: the administrator's with caldrin-admin's reference generated in, and the
# operator's manual, whose every page has its picture.
grep -q '^### `caldrin-admin join`' "$root/usr/share/doc/caldrin/administracao.md" ||
    fail "the guide lacks the generated reference"
for page in "$root"/usr/share/doc/caldrin/manual/Frm*.html; do
    picture="${page%.html}.png"
    [[ -s "$picture" ]] || fail "no picture for $(basename "$page")"
    grep -q "src=\"$(basename "$picture")\"" "$page" || fail "$(basename "$page") shows no picture"
done

admin="$root/usr/bin/caldrin-admin"
[[ "$("$admin" --version)" == "caldrin-admin $version" ]] || fail "caldrin-admin --version"
[[ "$("$root/usr/bin/caldrin-server" --version)" == "caldrin-server $version" ]] ||
    fail "caldrin-server --version"

# The manual and --help come from one source: every usage line of --help is in the manual.
for page in caldrin caldrin-admin caldrin-server; do
    warnings="$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -E UTF-8 \
        -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 > "$work/$page.txt")"
    [[ -z "$warnings" ]] || fail "man $page: $warnings"
done
"$admin" --help > "$work/help.txt"
# Squeezed once into a file: grep -q in a pipe can quit before its writer has written all,
# and under pipefail the writer's broken pipe would fail a line that is there.
tr -s ' ' < "$work/caldrin-admin.txt" > "$work/caldrin-admin.squeezed"
while read -r line; do
    [[ "$line" == caldrin-admin\ * ]] || continue
    squeezed="$(tr -s ' ' <<< "$line")"
    grep -qF -- "$squeezed" "$work/caldrin-admin.squeezed" ||
        fail "usage line not in the manual: $line"
done < <(sed -n 's/^  \(caldrin-admin .*\)/\1/p' "$work/help.txt")
grep -q 'STATUS DE SAÍDA' "$work/caldrin-admin.txt" || fail "manual lacks the exit statuses"
# caldrin-server's: every option and every servidor.conf key of its --help, with its default.
"$root/usr/bin/caldrin-server" --help > "$work/server-help.txt"
tr -s ' \n' ' ' < "$work/caldrin-server.txt" > "$work/caldrin-server.squeezed"
while read -r term; do
    grep -qF -- "$term" "$work/caldrin-server.squeezed" || fail "caldrin-server's manual lacks $term"
done < <(sed -n 's/^  \([-a-z_].*\)/\1/p' "$work/server-help.txt")
for default in 'endereco' '(padrão: 127.0.0.1)' 'consultas_por_minuto' '(padrão: 60)'; do
    grep -qF -- "$default" "$work/caldrin-server.squeezed" || fail "caldrin-server's manual lacks $default"
done

# The installed caldrin-admin prepares a home with the installed media and checks it.
home="$work/home"
CALDRIN_ADMIN_PASSWORD='Pac#2026' "$admin" init --home "$home" --login ADMIN \
    --name 'Teste do Pacote' --department TI > "$work/init.log" 2>&1 ||
    { cat "$work/init.log"; fail "init from the installed binary"; }
cmp "$home/Medias/CALDRIN.wmv" "$root/usr/share/caldrin/media/CALDRIN.wmv" || fail "media"
"$admin" check --home "$home" > "$work/check.log" 2>&1 ||
    { cat "$work/check.log"; fail "check from the installed binary"; }
"$root/usr/bin/caldrin-server" --check --home "$home" > "$work/server-check.log" 2>&1 ||
    { cat "$work/server-check.log"; fail "caldrin-server --check from the installed binary"; }

"${dpkg_root[@]}" -r caldrin > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
[[ -f "$root/etc/caldrin/caldrin.conf" ]] || fail "the setting went with dpkg -r (a conffile)"
"${dpkg_root[@]}" --purge caldrin > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge"; }
left="$(cd "$root" && find . -path ./var -prune -o -type f -print | sed 's|^\./||' | grep -vE '^etc/(group|gshadow|passwd|shadow)-?$' || true)"
[[ -z "$left" ]] || fail "files left after removal: $left"
# The desk's data stays: removing the program never removes its folder.
[[ -d "$root/var/lib/caldrin" ]] || fail "the desk's folder went with the program"
echo "caldrin_${version}_${arch}.deb: built, checked, installed, used and removed"
