// linked lists: linking and unlinking nodes, shared by the pointer and data lists and by the intrusive lists of the engine
#pragma once
#include <cstdint>
#include <type_traits>

namespace morva::list_links {

// A node argument of the list's own node type, which the list's first or head decides
// (a node of a derived class, or null, converts to it).
template <class N>
using node_of = std::type_identity_t<N>*;

// The operations of an intrusive doubly linked list whose links are the node members
// Prev and Next (pointers to members, so one node can sit in several lists under other
// names: list_links::chain_t<&item_t::lru_newer, &item_t::lru_older>). A list is kept
// either as first and last, or as a head alone; a count, where the owner keeps one, is
// the owner's to change.
template <auto Prev, auto Next>
struct chain_t {
    // Links node before position; at the back when position is null.
    template <class N>
    static void link_before(N*& first, N*& last, node_of<N> position, node_of<N> node)
    {
        if (!position) {
            node->*Prev = last;
            node->*Next = nullptr;
            if (last)
                last->*Next = node;
            else
                first = node;
            last = node;
            return;
        }
        node->*Prev = position->*Prev;
        node->*Next = position;
        if (position->*Prev)
            position->*Prev->*Next = node;
        else
            first = node;
        position->*Prev = node;
    }

    // Links node after position; at the front when position is null.
    template <class N>
    static void link_after(N*& first, N*& last, node_of<N> position, node_of<N> node)
    {
        if (!position) {
            node->*Prev = nullptr;
            node->*Next = first;
            if (first)
                first->*Prev = node;
            else
                last = node;
            first = node;
            return;
        }
        node->*Prev = position;
        node->*Next = position->*Next;
        if (position->*Next)
            position->*Next->*Prev = node;
        else
            last = node;
        position->*Next = node;
    }

    // Takes node out and clears its links. False, with nothing changed, for a node that
    // is not on this list (no previous node and not the first).
    template <class N>
    static bool unlink(N*& first, N*& last, node_of<N> node)
    {
        if (!join_neighbours(first, node))
            return false;
        if (!(node->*Next))
            last = node->*Prev;
        node->*Prev = node->*Next = nullptr;
        return true;
    }

    // A list kept as its head alone: links node at the front.
    template <class N>
    static void push_front(N*& head, node_of<N> node)
    {
        node->*Prev = nullptr;
        node->*Next = head;
        if (head)
            head->*Prev = node;
        head = node;
    }

    // A list kept as its head alone: takes node out and clears its links. False, with
    // nothing changed, for a node that is not on this list.
    template <class N>
    static bool unlink_head(N*& head, node_of<N> node)
    {
        if (!join_neighbours(head, node))
            return false;
        node->*Prev = node->*Next = nullptr;
        return true;
    }

private:
    // Joins node's neighbours around it, moving the head when node is the first; the
    // node's own links are left for the caller.
    template <class N>
    static bool join_neighbours(N*& head, node_of<N> node)
    {
        if (node->*Prev)
            node->*Prev->*Next = node->*Next;
        else if (head == node)
            head = node->*Next;
        else
            return false;
        if (node->*Next)
            node->*Next->*Prev = node->*Prev;
        return true;
    }
};

// The operations of an intrusive singly linked queue whose link is the node member Next,
// kept as first and last.
template <auto Next>
struct queue_t {
    // Links node at the back.
    template <class N>
    static void append(N*& first, N*& last, node_of<N> node)
    {
        node->*Next = nullptr;
        if (last)
            last->*Next = node;
        else
            first = node;
        last = node;
    }

    // Takes the first node off with its link cleared; null for an empty queue.
    template <class N>
    static N* take_first(N*& first, N*& last)
    {
        N* node = first;
        if (!node)
            return nullptr;
        first = node->*Next;
        if (!first)
            last = nullptr;
        node->*Next = nullptr;
        return node;
    }
};

// The lists of nodes linked by members named prev and next, with a count.

// Links node before position; at the back when position is null.
template <class N>
void link_before(N*& first, N*& last, uint32_t& count, N* position, N* node)
{
    chain_t<&N::prev, &N::next>::link_before(first, last, position, node);
    ++count;
}

// Links node after position; at the front when position is null.
template <class N>
void link_after(N*& first, N*& last, uint32_t& count, N* position, N* node)
{
    chain_t<&N::prev, &N::next>::link_after(first, last, position, node);
    ++count;
}

template <class N>
void unlink(N*& first, N*& last, uint32_t& count, N* node)
{
    if (chain_t<&N::prev, &N::next>::unlink(first, last, node))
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
