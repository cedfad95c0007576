# Sourced with $prefix set: the environment every Wine call of the suite runs
# in, and $wine, the loader for the prefix's architecture. A prefix is made
# for ODU_WINE_ARCH (win32 unless set); once made, its own registry says
# which it is, so a run needs no setting.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WINEARCH

# The architecture to make a new prefix for, or the one it was made for.
wine_arch() {
  if [ -f "$prefix/system.reg" ]; then
    sed -n 's/^#arch=//p;/^\[/q' "$prefix/system.reg"
  else
    echo "${ODU_WINE_ARCH:-win32}"
  fi
}

# Debian keeps wine64 out of PATH.
wine_loader() {
  case $1 in
    win32) echo wine ;;
    win64) command -v wine64 || echo /usr/lib/wine/wine64 ;;
    *)
      echo "unknown Wine architecture '$1' (win32 or win64)" >&2
      return 1
      ;;
  esac
}
