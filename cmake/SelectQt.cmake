# Chooses the Qt to build against: Qt 5 by default, Qt 4.8 or Qt 6 on request
# (-DQT_MAJOR_VERSION=4|6). Defines ISSN_QT_CORE and ISSN_QT_TEST, the targets
# everything links to, ISSN_QT_REGEXP (where QRegExp lives, if not in Core)
# and ISSN_QT_WIDGETS (QtWidgets, where there is one), so no other file needs
# to know which Qt it is.
set(QT_MAJOR_VERSION 5 CACHE STRING "Major version of Qt to build against (4, 5 or 6)")
set_property(CACHE QT_MAJOR_VERSION PROPERTY STRINGS 4 5 6)

if(QT_MAJOR_VERSION EQUAL 4)
    # Point CMake at the Qt 4.8 installation with -DQT_QMAKE_EXECUTABLE=.../qmake.
    find_package(Qt4 4.8 REQUIRED QtCore QtTest)
    set(ISSN_QT_CORE Qt4::QtCore)
    set(ISSN_QT_TEST Qt4::QtTest)
    set(ISSN_QT_REGEXP "")
    set(ISSN_LRELEASE ${QT_LRELEASE_EXECUTABLE})
elseif(QT_MAJOR_VERSION EQUAL 5 OR QT_MAJOR_VERSION EQUAL 6)
    find_package(Qt${QT_MAJOR_VERSION} REQUIRED COMPONENTS Core Test)
    set(ISSN_QT_CORE Qt${QT_MAJOR_VERSION}::Core)
    set(ISSN_QT_TEST Qt${QT_MAJOR_VERSION}::Test)
    if(QT_MAJOR_VERSION EQUAL 6)
        # Qt 6's headers need C++17, which its targets ask of everything
        # linking them; QRegExp, which the tests' reference rules are
        # written with, moved to Core5Compat.
        find_package(Qt6 REQUIRED COMPONENTS Core5Compat)
        set(ISSN_QT_REGEXP Qt6::Core5Compat)
    endif()
    # Widgets, for the line-edit example, where Qt has them.
    find_package(Qt${QT_MAJOR_VERSION} QUIET COMPONENTS Widgets)
    if(TARGET Qt${QT_MAJOR_VERSION}::Widgets)
        set(ISSN_QT_WIDGETS Qt${QT_MAJOR_VERSION}::Widgets)
    endif()
    find_package(Qt${QT_MAJOR_VERSION} QUIET COMPONENTS LinguistTools)
    if(TARGET Qt${QT_MAJOR_VERSION}::lrelease)
        get_target_property(ISSN_LRELEASE Qt${QT_MAJOR_VERSION}::lrelease IMPORTED_LOCATION)
    endif()
else()
    message(FATAL_ERROR "QT_MAJOR_VERSION must be 4, 5 or 6, not '${QT_MAJOR_VERSION}'")
endif()

if(NOT ISSN_LRELEASE)
    find_program(ISSN_LRELEASE NAMES lrelease-qt${QT_MAJOR_VERSION} lrelease
                 HINTS /usr/lib/qt${QT_MAJOR_VERSION}/bin /usr/lib/qt${QT_MAJOR_VERSION}/libexec)
endif()
