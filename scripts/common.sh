# Shared by the project's scripts (run.sh, test.sh, bench/run.sh and the Windows build scripts):
# installing Debian packages and building one configuration.

# Installs those of the named Debian packages that are missing: as root directly, otherwise
# through sudo; without either it prints the command to run and stops.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
            as_root=(sudo)
        else
            echo "These packages are missing: ${missing[*]}" >&2
            echo "Install them as root with:" >&2
            echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

build_packages=(cmake ninja-build g++ make qt6-base-dev libgl-dev)

# configure_and_build BUILD_DIR [CMAKE_OPTION ...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$project_dir" -B "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)"
}

# link_mingw_posix_tools DIR: links the MinGW-w64 tools into DIR under their plain
# x86_64-w64-mingw32-* names, the compilers being those of the posix thread model, so that no
# system alternative has to change.
link_mingw_posix_tools() {
    local tool
    mkdir -p "$1"
    for tool in ar as ld nm objcopy objdump ranlib strip windres dlltool; do
        ln -sf "$(command -v x86_64-w64-mingw32-$tool)" "$1/x86_64-w64-mingw32-$tool"
    done
    ln -sf "$(command -v x86_64-w64-mingw32-gcc-posix)" "$1/x86_64-w64-mingw32-gcc"
    ln -sf "$(command -v x86_64-w64-mingw32-g++-posix)" "$1/x86_64-w64-mingw32-g++"
}

# apt-get source needs a deb-src entry; add_source_entries derives one from the machine's own
# Debian entries where there is none.
add_source_entries() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "apt-get source needs a deb-src entry; add one for Debian's main archive." >&2
        exit 1
    fi
    local file out=/etc/apt/sources.list.d/vorrisk-launcher-deb-src.sources
    : >"$out.new"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        [ "$file" = "$out" ] && continue
        grep -q 'debian' "$file" || continue
        sed -E 's/^Types:.*$/Types: deb-src/' "$file" >>"$out.new"
        echo >>"$out.new"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -nE 's/^deb( .*debian.*)$/Types: deb-src\nURIs: \1/p' "$file" \
            | awk '/^URIs:/ { n = split($0, w, " "); uri = w[2]; i = 3;
                          if (uri ~ /^\[/) { while (w[i - 1] !~ /\]$/) i++; uri = w[i]; i++ }
                          print "URIs: " uri; print "Suites: " w[i]; comps = "";
                          for (j = i + 1; j <= n; j++) comps = comps " " w[j];
                          print "Components:" comps; print ""; next } { print }' >>"$out.new"
    done
    if ! grep -q '^URIs:' "$out.new"; then
        rm -f "$out.new"
        echo "No Debian entry found in the apt sources to derive a deb-src entry from." >&2
        exit 1
    fi
    mv "$out.new" "$out"
    echo "Added $out" >&2
    apt-get update -q
}
