# The Debian package: `cpack -G DEB` in the build folder makes ondelys_VERSION_ARCH.deb from
# what `cmake --install` puts under /usr.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ondelys)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the package's change log")
add_custom_target(package_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ondelys)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondelys)
set(CPACK_PACKAGE_VENDOR "The Ondelys developers")
set(CPACK_PACKAGE_CONTACT "The Ondelys developers <dev@ondelys.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven music player and internet radio")
set(CPACK_PACKAGE_DESCRIPTION "\
Ondelys is a music player made for blind and partially sighted people who
use a screen reader such as Orca. Every command has a key, every control is
announced by its name, and the player says what it does. Its interface is in
French.

It keeps a music library of MP3, M4A, WAV and OGG files, plays them on a main
player with a crossfading queue and live effects, pre-listens on a second
sound card, keeps playlists with M3U import and export, and plays internet
radio from a station directory grouped by country.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt's own boxes in French; the screen reader the player is made for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS orca)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The engine travels inside the player, where CPack's own dpkg-shlibdeps run would not see
# what it links: package_depends.cmake runs dpkg-shlibdeps on the player and both engine
# libraries together when the package is made.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_ONDELYS_ELF_FILES
  ${PROJECT_BINARY_DIR}/ondelys ${PROJECT_BINARY_DIR}/engine/libondelys_audio.so
  ${PROJECT_BINARY_DIR}/engine/libondelys_audio_aac.so)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_depends.cmake)
include(CPack)
