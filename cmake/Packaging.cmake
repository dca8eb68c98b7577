# A Debian package of the plug-in, the issn tool and the interface header:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   (cd build && cpack -G DEB)
set(CPACK_PACKAGE_NAME "issn-validator")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "ISSN validator developers")
set(CPACK_PACKAGE_CONTACT "ISSN validator developers <issn-validator@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ISSN validator plug-in for Qt applications, and the issn tool")
set(CPACK_PACKAGE_DESCRIPTION
    "A Qt plug-in (libissnvalidator.so) that validates, completes and converts ISSNs for host applications using the DADValidatorPlugin interface; the interface header, for other plug-ins and hosts; and issn, a command-line tool that checks and fixes ISSNs one at a time or in files of millions of lines.")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies (Qt, libstdc++, libc) worked out by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "i386")
endif()
include(CPack)
