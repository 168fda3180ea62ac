# Sourced: a private apt configuration in a folder of .deps, so that packages and source packages
# come from Debian's archive without touching the machine's own apt setup. The archive address is
# read from the machine's apt sources at run time; apt checks every index it reads against
# Debian's archive keyring, so what it resolves and downloads is signed by the archive.
#   private_apt_init DIR TYPE SUITE...   TYPE is deb or deb-src; sets the array private_apt
#   private_apt ARGS...                  runs apt-get with that configuration

private_apt_archive_uri() {
  local f uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '/^deb(-src)? / { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/ && $i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
}

private_apt_init() { # dir type suite...
  local dir=$1 type=$2 uri suite
  shift 2
  uri=$(private_apt_archive_uri)
  [ -n "$uri" ] || { echo "no Debian archive found in the apt sources" >&2; return 1; }
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/etc/preferences.d"
  : > "$dir/etc/sources.list"
  for suite in "$@"; do
    echo "$type [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >> "$dir/etc/sources.list"
  done
  private_apt_options=(
    -o Dir::Etc::SourceList="$dir/etc/sources.list"
    -o Dir::Etc::SourceParts="$dir/etc/none"
    -o Dir::Etc::Preferences="$dir/etc/preferences"
    -o Dir::Etc::PreferencesParts="$dir/etc/preferences.d"
    -o Dir::State::Lists="$dir/lists"
    -o Dir::Cache="$dir/cache"
    -o Debug::NoLocking=true
    -o APT::Sandbox::User=root
  )
  # Only the machine's own architecture: i386 may be a foreign one here, for 32-bit Wine.
  [ "$type" = deb ] && private_apt_options+=(-o APT::Architectures="$(dpkg --print-architecture)")
  [ "$type" = deb-src ] && private_apt_options+=(-o APT::Get::Only-Source=true)
  return 0
}

private_apt() { apt-get "${private_apt_options[@]}" "$@"; }

# The current Debian version of a source package in one suite, without its epoch
# (e.g. 3.6.6-0.1~deb13u1), as the archive's signed index names it.
private_apt_source_version() { # package suite
  private_apt source --print-uris "$1/$2" 2> /dev/null |
    awk -v p="$1" '$2 ~ ("^" p "_.*\\.dsc$") { v = $2; sub("^" p "_", "", v); sub("\\.dsc$", "", v); print v; exit }'
}

# The current version of a binary package (amd64) in the configured suites.
private_apt_binary_version() { # package
  apt-cache "${private_apt_options[@]}" policy "$1" 2> /dev/null | awk '/Candidate:/ { print $2; exit }'
}
