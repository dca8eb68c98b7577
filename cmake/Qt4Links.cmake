# A Qt 4 tree that went through a copy which does not keep symbolic links has
# small text files where its links were: lib/libQtCore.so holds the text
# "libQtCore.so.4.8.7", mkspecs/default holds "linux-g++". The linker cannot
# read such a libQtCore.so, the dynamic loader cannot load such a
# libQtCore.so.4, and mkspecs/default is no folder to include. The tree itself
# may be read-only, so the links are made again in the build tree, pointing
# into it, and Qt's imported targets are pointed at them. A tree with real
# links is left as it is.

# The file a stand-in for a link names (beside it), or "" when path is a real
# link, a real file or missing.
function(issn_link_stand_in_target path result)
    set(${result} "" PARENT_SCOPE)
    if(IS_SYMLINK "${path}" OR NOT EXISTS "${path}")
        return()
    endif()
    file(SIZE "${path}" size)
    if(size GREATER 255)
        return()
    endif()
    file(READ "${path}" target)
    string(STRIP "${target}" target)
    get_filename_component(folder "${path}" DIRECTORY)
    if(target MATCHES "^[^/\n]+$" AND EXISTS "${folder}/${target}")
        set(${result} "${folder}/${target}" PARENT_SCOPE)
    endif()
endfunction()

function(issn_mend_qt4_links)
    set(links "${PROJECT_BINARY_DIR}/qt4-links")
    set(mended_libraries "")
    foreach(module QtCore QtTest)
        string(TOUPPER "${module}" upper)
        set(library "${QT_${upper}_LIBRARY_RELEASE}")
        issn_link_stand_in_target("${library}" real)
        if(NOT real)
            continue()
        endif()
        # Every stand-in of the module (libQtCore.so, .so.4, .so.4.8), so
        # that the soname the loader looks for is there too.
        get_filename_component(folder "${library}" DIRECTORY)
        file(GLOB names RELATIVE "${folder}" "${folder}/lib${module}.so*")
        foreach(name ${names})
            issn_link_stand_in_target("${folder}/${name}" target)
            if(target)
                file(MAKE_DIRECTORY "${links}/lib")
                file(CREATE_LINK "${target}" "${links}/lib/${name}" SYMBOLIC)
            endif()
        endforeach()
        get_filename_component(name "${library}" NAME)
        set_target_properties(Qt4::${module} PROPERTIES
            IMPORTED_LOCATION "${links}/lib/${name}"
            IMPORTED_LOCATION_RELEASE "${links}/lib/${name}")
        list(APPEND mended_libraries ${module})
    endforeach()

    issn_link_stand_in_target("${QT_MKSPECS_DIR}/default" spec)
    if(spec)
        get_target_property(includes Qt4::QtCore INTERFACE_INCLUDE_DIRECTORIES)
        list(TRANSFORM includes REPLACE "^${QT_MKSPECS_DIR}/default$" "${spec}")
        set_target_properties(Qt4::QtCore PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
    endif()
    if(spec)
        list(APPEND mended_libraries "mkspecs/default")
    endif()
    if(mended_libraries)
        list(JOIN mended_libraries ", " mended)
        message(STATUS "Qt 4 tree without symbolic links (${mended}): links made again in ${links}")
    endif()
endfunction()
