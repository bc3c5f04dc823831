# Runs at install time. A user install follows the per-user Linux conventions: ~/.vst3 for plug-ins
# and ~/.local/bin for programs. A plain `cmake --install` is one, into the home folder of whoever
# installs ($HOME now, not when the tree was configured), and so is a prefix naming that folder.
# Any other prefix (/usr/local, /usr, a packaging folder) follows the system conventions:
# <prefix>/lib/vst3 and <prefix>/bin. file(INSTALL) puts $DESTDIR in front by itself.

# All three programs or nothing: a tree built by the start command holds the standalone only.
set(glanzwerk_missing "")
foreach(artefact IN ITEMS "${GLANZWERK_INSTALL_VST3_LIBRARY}" ${GLANZWERK_INSTALL_PROGRAMS})
    if(NOT EXISTS "${artefact}")
        string(REGEX REPLACE ".*/(Glanzwerk\\.vst3)/.*" "\\1" name "${artefact}")
        get_filename_component(name "${name}" NAME)
        list(APPEND glanzwerk_missing "${name}")
    endif()
endforeach()
if(glanzwerk_missing)
    list(JOIN glanzwerk_missing ", " glanzwerk_missing)
    message(FATAL_ERROR "Nicht gebaut: ${glanzwerk_missing}. Nichts installiert; "
                        "erst alle drei bauen: cmake --build \"${GLANZWERK_BUILD_DIR}\" "
                        "--target Glanzwerk_VST3 Glanzwerk_Standalone glanzwerk-bridge")
endif()

set(glanzwerk_home "")
if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    get_filename_component(glanzwerk_home "$ENV{HOME}" REALPATH)
endif()

set(glanzwerk_root "${CMAKE_INSTALL_PREFIX}")
if(GLANZWERK_HOME_INSTALL_PREFIX AND CMAKE_INSTALL_PREFIX STREQUAL GLANZWERK_HOME_INSTALL_PREFIX)
    if(glanzwerk_home STREQUAL "")
        message(FATAL_ERROR "HOME ist nicht gesetzt: ohne --prefix installiert Glanzwerk in den persönlichen Ordner")
    endif()
    set(glanzwerk_root "${glanzwerk_home}")
endif()
get_filename_component(glanzwerk_root_real "${glanzwerk_root}" REALPATH)

if(glanzwerk_root_real STREQUAL glanzwerk_home)
    set(glanzwerk_vst3_folder ".vst3")
    set(glanzwerk_program_folder ".local/bin")
else()
    set(glanzwerk_vst3_folder "lib/vst3")
    set(glanzwerk_program_folder "bin")
endif()

get_filename_component(glanzwerk_bundle "${GLANZWERK_INSTALL_VST3_BUNDLE}" REALPATH)
file(INSTALL DESTINATION "${glanzwerk_root}/${glanzwerk_vst3_folder}"
     TYPE DIRECTORY FILES "${glanzwerk_bundle}" USE_SOURCE_PERMISSIONS)
file(INSTALL DESTINATION "${glanzwerk_root}/${glanzwerk_program_folder}"
     TYPE PROGRAM FILES ${GLANZWERK_INSTALL_PROGRAMS})
