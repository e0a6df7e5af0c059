// linked lists: linking and unlinking nodes, shared by the pointer and data lists
#pragma once
#include <cstdint>

namespace morva::list_links {

// Links node before position; at the back when position is null.
template <class N>
void link_before(N*& first, N*& last, uint32_t& count, N* position, N* node)
{
    if (!position) {
        node->prev = last;
        node->next = nullptr;
        if (last)
            last->next = node;
        else
            first = node;
        last = node;
    } else {
        node->prev = position->prev;
        node->next = position;
        if (position->prev)
            position->prev->next = node;
        else
            first = node;
        position->prev = node;
    }
    ++count;
}

// Links node after position; at the front when position is null.
template <class N>
void link_after(N*& first, N*& last, uint32_t& count, N* position, N* node)
{
    if (!position) {
        node->prev = nullptr;
        node->next = first;
        if (first)
            first->prev = node;
        else
            last = node;
        first = node;
    } else {
        node->prev = position;
        node->next = position->next;
        if (position->next)
            position->next->prev = node;
        else
            last = node;
        position->next = node;
    }
    ++count;
}

template <class N>
void unlink(N*& first, N*& last, uint32_t& count, N* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        last = node->prev;
    node->prev = node->next = nullptr;
    --count;
}

// Gathers the nodes in list order into a heap array; null for an empty list.
template <class N>
N** gather(N* first, uint32_t count)
{
    if (count == 0)
        return nullptr;
    N** nodes = new N*[count];
    uint32_t i = 0;
    for (N* node = first; node; node = node->next)
        nodes[i++] = node;
    return nodes;
}

}  // namespace morva::list_links
