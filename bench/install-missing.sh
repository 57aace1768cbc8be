# Sourced by the measuring and drawing scripts. install_missing COMMAND:PACKAGE ...: installs,
# from Debian's packages, the package of every command that is not on the PATH (a command given
# as an absolute path must exist there), says what it installs, and returns non-zero when it
# cannot install them.
install_missing() {
  local pair command missing=()
  for pair in "$@"; do
    command=${pair%%:*}
    if [[ "$command" == /* ]]; then
      [[ -x "$command" ]] && continue
    else
      command -v "$command" >/dev/null && continue
    fi
    missing+=("${pair#*:}")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "installing ${missing[*]} (Debian packages)" >&2
  apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
