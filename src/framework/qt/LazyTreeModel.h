#pragma once
// A tree model that asks its source for nodes only when they are shown: a
// node's children are fetched the first time it is expanded, and every text,
// image and state is read when drawn. The tree panes (places, subjects,
// address folders) each give a source over their own data.
//
// Nodes are named by ids the source chooses (never -1, which stands for the
// invisible root above the top-level nodes).

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <string>
#include <unordered_map>

class ITreeSource {
public:
    using NodeId = int64_t;
    static constexpr NodeId kRoot = -1;

    virtual ~ITreeSource() = default;
    virtual int GetChildCount(NodeId parent) const = 0;
    virtual NodeId GetChild(NodeId parent, int row) const = 0;
    virtual NodeId GetParent(NodeId node) const = 0;  // kRoot for a top-level node
    virtual int GetRow(NodeId node) const = 0;          // among its parent's children
    virtual std::string GetText(NodeId node) const = 0; // Shift-JIS
    // The text an editor starts from; the label unless the label adds to it.
    virtual std::string GetEditText(NodeId node) const { return GetText(node); }
    // Whether the node may be renamed at all.
    virtual bool CanRename(NodeId node) const { return true; }
    virtual QIcon GetIcon(NodeId node) const { return {}; }
    // The state image shown before the node (a check mark); -1 for none.
    virtual int GetStateImage(NodeId node) const { return -1; }
    // A click on the state image; false when the node keeps its state.
    virtual bool ToggleStateImage(NodeId node) { return false; }
    // A new label from editing; false keeps the old one.
    virtual bool Rename(NodeId node, const std::string& sjis) { return false; }
};

class CLazyTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CLazyTreeModel(ITreeSource& source, QObject* parent = nullptr);

    ITreeSource& GetSource() const { return m_source; }
    ITreeSource::NodeId NodeOf(const QModelIndex& index) const;
    // The index of a node whose parent's children were fetched; invalid
    // otherwise.
    QModelIndex IndexOf(ITreeSource::NodeId node) const;
    // How many children of the node have been fetched.
    int FetchedCount(ITreeSource::NodeId node) const;

    // After the source changed: everything, one node's own look, or the
    // children of one node (fetched again when next shown).
    void Reset();
    void NodeChanged(ITreeSource::NodeId node);
    void ChildrenChanged(ITreeSource::NodeId node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ITreeSource& m_source;
    // Children fetched per node; the root's top-level nodes are fetched at once.
    std::unordered_map<ITreeSource::NodeId, int> m_fetched;
};
