# What a host's build finds after "cmake --install": the CMake package
# ISSNValidator and the pkg-config file issnvalidator.pc. Both locate the
# header and the plug-in relative to where they are installed, so an
# installed tree can be moved as a whole.
include(CMakePackageConfigHelpers)

set(ISSN_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ISSNValidator")
# The plug-in's file name as its target makes it, filled in when the build
# is generated (file(GENERATE) below), not written out a second time here.
set(ISSN_PLUGIN_FILE_NAME "$<TARGET_FILE_NAME:issnvalidator>")

install(EXPORT ISSNValidatorTargets NAMESPACE ISSNValidator::
        DESTINATION ${ISSN_CMAKE_PACKAGE_DIR} COMPONENT devel)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ISSNValidatorConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ISSNValidatorConfig.cmake.unnamed
    INSTALL_DESTINATION ${ISSN_CMAKE_PACKAGE_DIR}
    PATH_VARS ISSN_PLUGIN_INSTALL_DIR)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/ISSNValidatorConfig.cmake
    INPUT ${PROJECT_BINARY_DIR}/ISSNValidatorConfig.cmake.unnamed)
# A host built for another word size (a 32-bit host, a 64-bit plug-in) does
# not find this package.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ISSNValidatorConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ISSNValidatorConfig.cmake
              ${PROJECT_BINARY_DIR}/ISSNValidatorConfigVersion.cmake
        DESTINATION ${ISSN_CMAKE_PACKAGE_DIR} COMPONENT devel)

# pkg-config: paths from the .pc file's own folder (${pcfiledir}).
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH ISSN_PC_PREFIX_FROM_PC_DIR "/root/${pc_dir}" "/root")
string(REGEX REPLACE "/$" "" ISSN_PC_PREFIX_FROM_PC_DIR "${ISSN_PC_PREFIX_FROM_PC_DIR}")
set(ISSN_PC_INCLUDEDIR "\${prefix}/${ISSN_INTERFACE_INSTALL_DIR}")
if(IS_ABSOLUTE "${ISSN_PLUGIN_INSTALL_DIR}")
    set(ISSN_PC_PLUGINDIR "${ISSN_PLUGIN_INSTALL_DIR}")
else()
    set(ISSN_PC_PLUGINDIR "\${prefix}/${ISSN_PLUGIN_INSTALL_DIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/issnvalidator.pc.in ${PROJECT_BINARY_DIR}/issnvalidator.pc.unnamed
    @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/issnvalidator.pc
    INPUT ${PROJECT_BINARY_DIR}/issnvalidator.pc.unnamed)
install(FILES ${PROJECT_BINARY_DIR}/issnvalidator.pc DESTINATION ${pc_dir} COMPONENT devel)
