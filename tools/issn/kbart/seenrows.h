// The rows of a title list seen so far, each by a key of two numbers, with
// the line where it was first seen: the duplicate check's memory.
//
// An open-addressing table (linear probing, a power of two of slots, at
// most half of them full) rather than std::unordered_map, whose node for
// each row, allocated and reached through a bucket, would cost a title list
// of millions of rows more than the rest of its check.
#ifndef ISSN_TOOL_SEENROWS_H
#define ISSN_TOOL_SEENROWS_H

#include <cstdint>
#include <vector>

class SeenRows
{
public:
    struct Key
    {
        std::uint64_t first;
        std::uint64_t second;
    };

    // The line where key was first seen; line itself, and key kept with
    // it, when it is new. line counts from 1.
    unsigned long long see(const Key &key, unsigned long long line)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        Slot &slot = find(m_slots, key);
        if (slot.line)
            return slot.line;
        slot.key = key;
        slot.line = line;
        ++m_used;
        return line;
    }

    // Every key forgotten, and the table's memory with them.
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_used = 0;
    }

private:
    struct Slot
    {
        Key key;
        unsigned long long line; // 0: empty
    };

    static std::size_t hash(const Key &key)
    {
        std::uint64_t mixed = key.first * 0x9e3779b97f4a7c15ULL ^ key.second;
        mixed ^= mixed >> 31;
        mixed *= 0xbf58476d1ce4e5b9ULL;
        return std::size_t(mixed ^ (mixed >> 29));
    }

    static Slot &find(std::vector<Slot> &table, const Key &key)
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (!slot.line || (slot.key.first == key.first && slot.key.second == key.second))
                return slot;
        }
    }

    void grow()
    {
        std::vector<Slot> larger(m_slots.empty() ? 1024 : 2 * m_slots.size(), Slot());
        for (const Slot &slot : m_slots) {
            if (slot.line)
                find(larger, slot.key) = slot;
        }
        m_slots.swap(larger);
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

#endif // ISSN_TOOL_SEENROWS_H
