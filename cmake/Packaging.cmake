# Packages made by cpack from a configured build tree:
# - Qt 5 and 6: a Debian package of the plug-in, the issn tool and the
#   interface header:
#     cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#     (cd build && cpack -G DEB)
# - Qt 4.8: the tarball delivered to Qt 4.8 hosts,
#   issn-validator-<version>-qt4.8-<arch>.tar.gz, holding the plug-in, the
#   interface header and a text on loading it:
#     (cd build-qt4-i386 && cpack)
set(CPACK_PACKAGE_NAME "issn-validator")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "ISSN validator developers")
set(CPACK_PACKAGE_CONTACT "ISSN validator developers <issn-validator@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ISSN validator plug-in for Qt applications, and the issn tool")

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    set(ISSN_PACKAGE_ARCHITECTURE i386)
else()
    set(ISSN_PACKAGE_ARCHITECTURE x86_64)
endif()

if(QT_MAJOR_VERSION EQUAL 4)
    # The build key that Qt 4's loader compares with the host's.
    file(STRINGS "${QT_HEADERS_DIR}/QtCore/qconfig.h" build_key_line
         REGEX "^#define QT_BUILD_KEY \"")
    string(REGEX REPLACE "^#define QT_BUILD_KEY \"([^\"]*)\".*" "\\1" ISSN_QT4_BUILD_KEY
           "${build_key_line}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/qt4-host-readme.txt.in
                   ${PROJECT_BINARY_DIR}/README-Qt4.8-host.txt @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/README-Qt4.8-host.txt DESTINATION . COMPONENT qt4host)

    set(CPACK_GENERATOR "TGZ")
    set(CPACK_PACKAGE_FILE_NAME
        "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-qt4.8-${ISSN_PACKAGE_ARCHITECTURE}")
    # A host needs the plug-in and the header, not the tool: those components
    # only, in one archive.
    set(CPACK_COMPONENTS_ALL plugin devel qt4host)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_PACKAGE_DESCRIPTION
        "A Qt plug-in (libissnvalidator.so) that validates, completes and converts ISSNs for host applications using the DADValidatorPlugin interface; the interface header, for other plug-ins and hosts; and issn, a command-line tool that checks and fixes ISSNs one at a time or in files of millions of lines.")
    set(CPACK_GENERATOR "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    # Library dependencies (Qt, libstdc++, libc) worked out by dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    if(ISSN_PACKAGE_ARCHITECTURE STREQUAL "i386")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "i386")
    endif()
endif()
include(CPack)
