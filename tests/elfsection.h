// The bytes of one named section of an ELF file, 32- or 64-bit, read the way
// Qt 4's plug-in loader reads the .qtplugin section before it opens a library.
#ifndef ISSN_ELFSECTION_H
#define ISSN_ELFSECTION_H

#include <QtCore/QByteArray>

#include <elf.h>

#include <cstring>

namespace ElfDetail {

template <typename Header, typename Section>
QByteArray section(const QByteArray &file, const char *name)
{
    if (size_t(file.size()) < sizeof(Header))
        return QByteArray();
    Header header;
    std::memcpy(&header, file.constData(), sizeof header);
    const quint64 tableEnd = quint64(header.e_shoff) + quint64(header.e_shnum) * sizeof(Section);
    if (header.e_shentsize != sizeof(Section) || header.e_shstrndx >= header.e_shnum
        || tableEnd > quint64(file.size()))
        return QByteArray();
    Section names;
    std::memcpy(&names, file.constData() + header.e_shoff + header.e_shstrndx * sizeof(Section),
        sizeof names);
    for (int i = 0; i < header.e_shnum; ++i) {
        Section s;
        std::memcpy(&s, file.constData() + header.e_shoff + i * sizeof(Section), sizeof s);
        const quint64 nameAt = quint64(names.sh_offset) + s.sh_name;
        const quint64 end = quint64(s.sh_offset) + s.sh_size;
        if (nameAt >= quint64(file.size()) || end > quint64(file.size()))
            continue;
        const QByteArray sectionName(file.constData() + nameAt);
        if (sectionName == name)
            return file.mid(int(s.sh_offset), int(s.sh_size));
    }
    return QByteArray();
}

} // namespace ElfDetail

// Null when the file is not ELF or has no such section.
inline QByteArray elfSection(const QByteArray &file, const char *name)
{
    if (file.size() <= EI_CLASS || std::memcmp(file.constData(), ELFMAG, SELFMAG) != 0)
        return QByteArray();
    if (file.at(EI_CLASS) == ELFCLASS64)
        return ElfDetail::section<Elf64_Ehdr, Elf64_Shdr>(file, name);
    if (file.at(EI_CLASS) == ELFCLASS32)
        return ElfDetail::section<Elf32_Ehdr, Elf32_Shdr>(file, name);
    return QByteArray();
}

#endif // ISSN_ELFSECTION_H
