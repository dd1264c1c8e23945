# The plugin's version, read from the version text the plugin itself reports (environment/run_state.cpp),
# so the version resource and the release package cannot drift from what the log and documents say.
# Sets ZOLVARIN_VERSION_TEXT ("Zolvarin v2.1.880 - Build: 20141102.V6"), ZOLVARIN_VERSION ("2.1.880"),
# ZOLVARIN_VERSION_MAJOR/MINOR/PATCH and ZOLVARIN_BUILD_TAG ("20141102.V6").
set(_zv_version_source "${CMAKE_CURRENT_LIST_DIR}/../environment/run_state.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zv_version_source}")
file(STRINGS "${_zv_version_source}" _zv_version_line REGEX "\"Zolvarin v[0-9]+\\.[0-9]+\\.[0-9]+ - Build: [^\"]+\"")
if(NOT _zv_version_line MATCHES "\"(Zolvarin v([0-9]+)\\.([0-9]+)\\.([0-9]+) - Build: ([^\"]+))\"")
  message(FATAL_ERROR "No version text \"Zolvarin vX.Y.Z - Build: TAG\" in ${_zv_version_source}")
endif()
set(ZOLVARIN_VERSION_TEXT "${CMAKE_MATCH_1}")
set(ZOLVARIN_VERSION_MAJOR "${CMAKE_MATCH_2}")
set(ZOLVARIN_VERSION_MINOR "${CMAKE_MATCH_3}")
set(ZOLVARIN_VERSION_PATCH "${CMAKE_MATCH_4}")
set(ZOLVARIN_BUILD_TAG "${CMAKE_MATCH_5}")
set(ZOLVARIN_VERSION "${ZOLVARIN_VERSION_MAJOR}.${ZOLVARIN_VERSION_MINOR}.${ZOLVARIN_VERSION_PATCH}")
