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

build_packages=(cmake g++ make qt6-base-dev libgl-dev)

# configure_and_build BUILD_DIR [CMAKE_OPTION ...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$project_dir" -B "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)"
}
