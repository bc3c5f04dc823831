# Runs at install time. A user install (the prefix is the home folder) follows the per-user Linux
# conventions: ~/.vst3 for plug-ins and ~/.local/bin for programs. Any other prefix (/usr/local,
# /usr, a packaging folder) follows the system ones: <prefix>/lib/vst3 and <prefix>/bin.
get_filename_component(glanzwerk_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
set(glanzwerk_home "")
if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    get_filename_component(glanzwerk_home "$ENV{HOME}" REALPATH)
endif()

if(glanzwerk_prefix STREQUAL glanzwerk_home)
    set(glanzwerk_vst3_folder ".vst3")
    set(glanzwerk_program_folder ".local/bin")
else()
    set(glanzwerk_vst3_folder "lib/vst3")
    set(glanzwerk_program_folder "bin")
endif()

get_filename_component(glanzwerk_bundle "${GLANZWERK_INSTALL_VST3_BUNDLE}" REALPATH)
file(INSTALL DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${glanzwerk_vst3_folder}"
     TYPE DIRECTORY FILES "${glanzwerk_bundle}" USE_SOURCE_PERMISSIONS)
file(INSTALL DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${glanzwerk_program_folder}"
     TYPE PROGRAM FILES ${GLANZWERK_INSTALL_PROGRAMS})
