# The Debian packaging of a source tree, sourced by scripts/source-package and
# scripts/package-check.

# debian_tree TREE VERSION: gives TREE (a fresh copy of the source, without debian/) its
# debian/ from packaging/debian, VERSION as the tree's version, and, when VERSION is not the
# changelog's own upstream version (a development build), a changelog entry VERSION-1 dated
# at the commit, so that each build is newer than the one before and two builds of a commit
# are the same.
debian_tree() {
  local tree=$1 version=$2 top when maintainer
  if [ -e "$tree/debian" ]; then
    echo "debian_tree: $tree/debian exists already; use a fresh copy of the source" >&2
    return 1
  fi
  cp -r "$tree/packaging/debian" "$tree/debian"
  printf '%s\n' "$version" >"$tree/VERSION"
  top=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
  [ "${top%-*}" != "$version" ] || return 0
  when=$(git log -1 --format=%ct HEAD 2>/dev/null || date +%s)
  maintainer=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Maintainer)
  {
    printf 'vantorel-helper (%s-1) unstable; urgency=medium\n\n' "$version"
    printf '  * Development build of commit %s.\n\n' "${version##*.}"
    printf ' -- %s  %s\n\n' "$maintainer" "$(LC_ALL=C date -u -R -d "@$when")"
    cat "$tree/packaging/debian/changelog"
  } >"$tree/debian/changelog"
}
