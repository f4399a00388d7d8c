# Copies the third-party plug-ins of the cache (FROM, a folder outside the repository) into the
# build's fixtures (TO) at every build, so that the tests find them beside themselves: the
# 32-bit test Wine runs in a chroot that sees the source tree but not the cache. Nothing when
# the cache has none: the tests that need them skip.
file(MAKE_DIRECTORY "${TO}")
file(GLOB plugins "${FROM}/*.dll")
foreach(plugin ${plugins})
  get_filename_component(name "${plugin}" NAME)
  file(COPY_FILE "${plugin}" "${TO}/${name}" ONLY_IF_DIFFERENT)
endforeach()
