# Packages made by cpack from a configured build tree:
# - Qt 5 and 6: Debian packages of the plug-in, of the files a host's build
#   needs, and of the issn tool:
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
# Released under the MIT licence (LICENSE; the Debian packages' copyright
# files carry its text).
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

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
    install(FILES ${PROJECT_BINARY_DIR}/README-Qt4.8-host.txt ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION . COMPONENT qt4host)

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
    # Three Debian packages, installed under /usr whatever the build's prefix:
    # the plug-in (libissnvalidator), what a host's build needs
    # (libissnvalidator-dev) and the command-line tool (issn-tools).
    set(CPACK_GENERATOR "DEB")
    # Each package's description begins with its own summary line.
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL plugin devel tools)
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    set(CPACK_STRIP_FILES ON)
    # Library dependencies (Qt, libstdc++, libc) worked out by dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    if(ISSN_PACKAGE_ARCHITECTURE STREQUAL "i386")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "i386")
    endif()
    set(same_plugin "libissnvalidator (= ${PROJECT_VERSION})")

    set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME "libissnvalidator")
    set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION "libs")
    set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "ISSN validator plug-in for Qt applications
The Qt plug-in libissnvalidator.so gives a host application that loads
validator plug-ins through the DADValidatorPlugin interface exact knowledge
of the ISSN (International Standard Serial Number): it strips text to ISSN
characters, computes the check character, validates, completes or corrects
a text into a valid ISSN, and converts it to its EAN-13 prefix.")

    set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME "libissnvalidator-dev")
    set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION "libdevel")
    set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS "${same_plugin}")
    set(CPACK_DEBIAN_DEVEL_DESCRIPTION "ISSN validator plug-in for Qt applications - development files
The header of the DADValidatorPlugin interface, which hosts and validator
plug-ins are compiled against, with the CMake package ISSNValidator and
the pkg-config file issnvalidator.pc, which tell a host's build where the
header and the installed plug-in are.")

    set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "issn-tools")
    set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${same_plugin}")
    set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tool to check and fix ISSNs
The issn program answers with the ISSN validator plug-in on the command
line: it checks ISSNs, completes or corrects them and says why a bad one
is bad, finds them in running text, converts them to and from EAN-13 bar
codes, answers a column of CSV records, reports on the ISSNs of MARC 21
records and mends them, checks KBART title lists, links ISSNs to their
ISSN-L through the register's table, and serves the same answers to
OpenRefine and to a page in the browser on the local machine (issn serve),
one at a time or over files of millions of lines.")

    # Each package's copyright and changelog (a native package's, as the
    # version has no Debian revision), in its documentation folder.
    foreach(component plugin devel tools)
        string(TOUPPER "${component}" upper)
        set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
        install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
        set(changelog "${PROJECT_BINARY_DIR}/debian/${package}/changelog")
        configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${changelog} @ONLY)
        # gzip -9n, as Debian wants it: no name, no time stamp in the file.
        add_custom_command(OUTPUT ${changelog}.gz
            COMMAND gzip -9nkf ${changelog} DEPENDS ${changelog} VERBATIM)
        add_custom_target(${component}_changelog ALL DEPENDS ${changelog}.gz)
        install(FILES ${changelog}.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    endforeach()
    # Made with what they are installed beside, so that an install after
    # building only the tool and the plug-in finds them.
    add_dependencies(issnvalidator plugin_changelog devel_changelog)
    add_dependencies(issn tools_changelog)
endif()
include(CPack)
