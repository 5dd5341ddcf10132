/*
 * Keeps play items in a doubly linked list that owns them on the heap: appends go to the tail, the
 * current item is set to the first one appended, and Free or TakeFrom delete or hand over the
 * whole chain. The resume state owns its own singly linked copy of day nodes, built through a tail
 * pointer so appends keep their order.
 */
#include "local/LocalPlaylist.h"

// Copies every field except the pPrev and pNext links.
LocalPlayItem::LocalPlayItem(const LocalPlayItem& o)
    : bAudio(o.bAudio), nSegment(o.nSegment), szVihPath(o.szVihPath), szVidPath(o.szVidPath), tStart(o.tStart),
      tPlayFrom(o.tPlayFrom), tEnd(o.tEnd), nVihMark(o.nVihMark), dwChannelMask(o.dwChannelMask),
      nAudioMask(o.nAudioMask.load()), nFirstVih(o.nFirstVih), nEndVih(o.nEndVih), nRangeKind(o.nRangeKind),
      bContPrev(o.bContPrev), bContNext(o.bContNext)
{
}

std::string LocalPlayItem::IdxPath() const
{
    return ReplaceExtension3(szVidPath, "idx");
}

// Overwrites the last three characters, whatever they are, with no check for a dot: "A.VID" with
// "idx" gives "A.IDX", and "a.vid" gives "a.idx"; a path under three characters comes back
// unchanged.
std::string ReplaceExtension3(const std::string& path, const char* ext3)
{
    if (path.size() < 3)
        return path;
    // Sets copied from elsewhere may carry upper-case names ("A.IDX" with
    // "A.VID"): each new letter takes the case of the letter it replaces.
    std::string out = path;
    for (std::size_t i = 0; i < 3 && ext3[i]; ++i) {
        const char old = path[path.size() - 3 + i];
        char c = ext3[i];
        if (old >= 'A' && old <= 'Z' && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        out[path.size() - 3 + i] = c;
    }
    return out;
}

// The item is owned by the list from here on and freed by Free.
LocalPlayItem* LocalPlaylist::AppendPlayItem(const LocalPlayItem& fields)
{
    auto* item = new LocalPlayItem(fields);
    if (!m_pFirst) {
        m_pFirst = item;
    } else {
        item->pPrev = m_pPlayTail;
        m_pPlayTail->pNext = item;
    }
    m_pPlayTail = item;
    // Only the first append sets the current item; later appends leave it alone.
    if (!m_pPlayItem.load())
        m_pPlayItem.store(item);
    return item;
}

int LocalPlaylist::Count() const
{
    int n = 0;
    for (const LocalPlayItem* p = m_pFirst; p; p = p->pNext)
        ++n;
    return n;
}

void LocalPlaylist::Free()
{
    LocalPlayItem* item = m_pFirst;
    m_pFirst = nullptr;
    m_pPlayTail = nullptr;
    m_pPlayItem.store(nullptr);
    while (item) {
        LocalPlayItem* next = item->pNext;
        delete item;
        item = next;
    }
}

void LocalPlaylist::TakeFrom(LocalPlaylist& other)
{
    if (&other == this)
        return;
    // This list's own items are deleted before the other list's chain is taken.
    Free();
    m_pFirst = other.m_pFirst;
    m_pPlayTail = other.m_pPlayTail;
    m_pPlayItem.store(other.m_pPlayItem.load());
    // The other list is emptied, so each item is owned by one list and deleted only once.
    other.m_pFirst = nullptr;
    other.m_pPlayTail = nullptr;
    other.m_pPlayItem.store(nullptr);
}

LocalResumeState& LocalResumeState::operator=(const LocalResumeState& other)
{
    // Without this check, Clear would free the source's day nodes before they were copied.
    if (&other == this)
        return *this;
    Clear();
    bValid = other.bValid;
    nSourcePage = other.nSourcePage;
    nKind = other.nKind;
    tPlayStart = other.tPlayStart;
    nRow = other.nRow;
    CopyDayNodes(other.pDayNodes);
    return *this;
}

void LocalResumeState::AppendDayNode(const LocalDayNode& node)
{
    auto* copy = new LocalDayNode(node);
    copy->next = nullptr;
    if (pDayNodesTail)
        pDayNodesTail->next = copy;
    else
        pDayNodes = copy;
    pDayNodesTail = copy;
}

void FreeDayNodes(LocalDayNode* first)
{
    while (first) {
        LocalDayNode* next = first->next;
        delete first;
        first = next;
    }
}

LocalDayNode* CloneDayNodes(const LocalDayNode* first)
{
    LocalDayNode* head = nullptr;
    LocalDayNode* tail = nullptr;
    for (const LocalDayNode* p = first; p; p = p->next) {
        auto* copy = new LocalDayNode(*p);
        copy->next = nullptr;
        (tail ? tail->next : head) = copy;
        tail = copy;
    }
    return head;
}

void LocalResumeState::CopyDayNodes(const LocalDayNode* first)
{
    FreeDayNodes(pDayNodes);
    pDayNodes = pDayNodesTail = nullptr;
    for (const LocalDayNode* p = first; p; p = p->next)
        AppendDayNode(*p);
}

int LocalResumeState::DayNodeCount() const
{
    int n = 0;
    for (const LocalDayNode* p = pDayNodes; p; p = p->next)
        ++n;
    return n;
}

void LocalResumeState::Clear()
{
    // Passing null frees the nodes and resets both head and tail.
    CopyDayNodes(nullptr);
    bValid = 0;
    nSourcePage = LOCAL_PAGE_NONE;
    nKind = 0;
    tPlayStart = 0;
    nRow = 0;
}
