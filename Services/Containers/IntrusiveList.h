#pragma once
// Intrusive node of a circular doubly linked list; the owner embeds the node. A head carries no
// owner and an empty head points to itself. Not thread-safe: the lists' users lock (or stay on
// one thread) themselves.

template <class Owner>
struct IntrusiveListNode
{
    IntrusiveListNode* previous = nullptr;
    IntrusiveListNode* next = nullptr;
    Owner* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (!IsLinked())
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
    void MakeHead() { previous = next = this; }
    bool IsEmptyHead() const { return next == this; }
    // Appends node before this head.
    void PushBack(IntrusiveListNode& node)
    {
        node.previous = previous;
        node.next = this;
        previous->next = &node;
        previous = &node;
    }
};
