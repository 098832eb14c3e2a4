# Install-time step: writes SHA256SUMS beside the files named in
# KALU7_SUM_FILES, in the form `sha256sum -c` reads (hash, two spaces, name).
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(sums "")
foreach(name IN LISTS KALU7_SUM_FILES)
  file(SHA256 "${dir}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${dir}/SHA256SUMS" "${sums}")
message(STATUS "Installing: ${dir}/SHA256SUMS")
