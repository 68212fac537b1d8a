/*
 * Presents an ITreeSource to Qt's views, keeping only a count of the children handed out per node.
 * A view learns from hasChildren that a node can be opened, and fetchMore then raises the count
 * that index, parent and rowCount go by; texts and edits pass straight through to the source,
 * converted between its Shift-JIS and Qt's strings. The node's id travels inside the QModelIndex,
 * so the source has to keep ids valid and its changes have to be reported through Reset,
 * NodeChanged or ChildrenChanged.
 */
#include "framework/qt/LazyTreeModel.h"

#include "platform/Codepage.h"

namespace {

ITreeSource::NodeId ToNode(quintptr id)
{
    return static_cast<ITreeSource::NodeId>(id);
}

quintptr ToId(ITreeSource::NodeId node)
{
    return static_cast<quintptr>(node);
}

}  // namespace

CLazyTreeModel::CLazyTreeModel(ITreeSource& source, QObject* parent) : QAbstractItemModel(parent), m_source(source)
{
    // The source is asked here already, so it has to be ready to answer before the model is built.
    m_fetched[ITreeSource::kRoot] = m_source.GetChildCount(ITreeSource::kRoot);
}

ITreeSource::NodeId CLazyTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? ToNode(index.internalId()) : ITreeSource::kRoot;
}

int CLazyTreeModel::FetchedCount(ITreeSource::NodeId node) const
{
    const auto it = m_fetched.find(node);
    return it == m_fetched.end() ? 0 : it->second;
}

QModelIndex CLazyTreeModel::IndexOf(ITreeSource::NodeId node) const
{
    if (node == ITreeSource::kRoot)
        return {};
    const int row = m_source.GetRow(node);
    // A row the views have not been told of gets no index; with nothing fetched under the parent,
    // that is so for row 0 too.
    if (row < 0 || row >= FetchedCount(m_source.GetParent(node)))
        return {};
    return createIndex(row, 0, ToId(node));
}

void CLazyTreeModel::Reset()
{
    beginResetModel();
    m_fetched.clear();
    m_fetched[ITreeSource::kRoot] = m_source.GetChildCount(ITreeSource::kRoot);
    endResetModel();
}

void CLazyTreeModel::NodeChanged(ITreeSource::NodeId node)
{
    const QModelIndex at = IndexOf(node);
    if (at.isValid())
        emit dataChanged(at, at);
}

void CLazyTreeModel::ChildrenChanged(ITreeSource::NodeId node)
{
    if (node == ITreeSource::kRoot) {
        Reset();
        return;
    }
    const QModelIndex at = IndexOf(node);
    if (!at.isValid())
        return;
    // The range to remove comes from the old fetched count, because the source may already give a
    // new one: 5 fetched children are rows 0 to 4. The removal must be announced before the count
    // is erased.
    const int fetched = FetchedCount(node);
    if (fetched > 0) {
        beginRemoveRows(at, 0, fetched - 1);
        m_fetched.erase(node);
        endRemoveRows();
    }
    emit dataChanged(at, at);
}

QModelIndex CLazyTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const ITreeSource::NodeId p = NodeOf(parent);
    if (column != 0 || row < 0 || row >= FetchedCount(p))
        return {};
    return createIndex(row, 0, ToId(m_source.GetChild(p, row)));
}

QModelIndex CLazyTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return IndexOf(m_source.GetParent(NodeOf(child)));
}

int CLazyTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : FetchedCount(NodeOf(parent));
}

bool CLazyTreeModel::hasChildren(const QModelIndex& parent) const
{
    // Asks the source, not the fetched count: a node not yet opened has 0 fetched and would
    // otherwise look like a leaf that cannot be expanded.
    return m_source.GetChildCount(NodeOf(parent)) > 0;
}

bool CLazyTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const ITreeSource::NodeId node = NodeOf(parent);
    return FetchedCount(node) < m_source.GetChildCount(node);
}

void CLazyTreeModel::fetchMore(const QModelIndex& parent)
{
    const ITreeSource::NodeId node = NodeOf(parent);
    const int have = FetchedCount(node);
    const int count = m_source.GetChildCount(node);
    if (count <= have)
        return;
    // Both ends are inclusive: with 2 fetched of 5, rows 2 to 4 are added.
    beginInsertRows(parent, have, count - 1);
    m_fetched[node] = count;
    endInsertRows();
}

QVariant CLazyTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ITreeSource::NodeId node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(Cp932ToUtf8(m_source.GetText(node)));
    case Qt::EditRole:
        return QString::fromStdString(Cp932ToUtf8(m_source.GetEditText(node)));
    case Qt::DecorationRole: {
        const QIcon icon = m_source.GetIcon(node);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::CheckStateRole: {
        // A negative state means no check box, 0 is unchecked and other values are checked; flags
        // makes the same test for a negative state, so the two have to stay in step.
        const int state = m_source.GetStateImage(node);
        return state < 0 ? QVariant() : QVariant(state == 0 ? Qt::Unchecked : Qt::Checked);
    }
    default:
        return {};
    }
}

bool CLazyTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole) {
        // The value passed in is not used: the source decides the new state, and the view reads it
        // back after dataChanged.
        if (!m_source.ToggleStateImage(NodeOf(index)))
            return false;
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    if (!m_source.Rename(NodeOf(index), Utf8ToCp932(value.toString().toStdString())))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CLazyTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_source.CanRename(NodeOf(index)))
        f |= Qt::ItemIsEditable;
    if (m_source.GetStateImage(NodeOf(index)) >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
