#pragma once
// What the document asks of a message view beyond the hints: its frame lays out
// the message bars again after the member changed how they look. The message
// view of the shell implements it beside CView; the document finds such views
// among its own.

class IMessageBarsView {
public:
    virtual ~IMessageBarsView() = default;
    virtual void RecalcMessageBars() = 0;
};
