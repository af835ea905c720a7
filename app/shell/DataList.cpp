/*
 * A list control that shows one table model through a QListView in icon mode or a QTableView,
 * stacked so only the current view shows. While a Batch is open, new rows wait in `batched` and
 * reach the model as one insertion when the outermost Batch ends. Every row index counts the shown
 * rows first, then the batched ones, and `rowData` holds one user pointer per row in that same
 * order. Check changes, clicks and double clicks leave as the itemChecked, itemClicked and
 * itemDoubleClicked signals. Images come from a large list for the icon view and a small one for
 * the report view.
 */
#include "app/shell/DataList.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTableView>

#include <utility>

#include "app/shell/UiSupport.h"
#include "util/Paths.h"

// Indexes into the image lists, -1 until the Init calls set them or when a file fails to load;
// every DataList that runs those calls writes the same globals.
int g_excelImage = -1;
int g_excelNewImage = -1;
int g_musicImage = -1;
int g_musicNewImage = -1;
int g_pictImage = -1;
int g_pictNewImage = -1;
int g_soundsImage = -1;

namespace {

const QSize kLargeImage(96, 96);
// The report view's image size; AddBitmap tells the lists apart by width alone, so any size not 96
// wide goes to the small list.
const QSize kSmallImage(13, 21);
const std::wstring kImageFolder = L"/res/imageList";

std::wstring imagePath(const wchar_t* name)
{
    return Util::GetRootFilePath() + kImageFolder + name;
}

} // namespace

struct DataList::Cell {
    QString text;
    int image = -1;
};

struct DataList::Row {
    std::vector<Cell> cells;
    bool checked = false;
};

// The rows as the views see them. Every change of the rows goes through here, so the views
// hear of it: a whole batch of rows as one insertion.
class DataList::Rows : public QAbstractTableModel {
public:
    explicit Rows(DataList& owner) : QAbstractTableModel(&owner), list(owner) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headings.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // The views ask only within rowCount and columnCount, and every row holds one cell per
        // heading, so these lookups stay in range.
        const Row& row = rows[index.row()];
        const int column = index.column();
        const Cell& cell = row.cells[column];
        switch (role) {
        case Qt::DisplayRole: return cell.text;
        case Qt::ToolTipRole: return column == 0 ? QVariant(cell.text) : QVariant();
        case Qt::TextAlignmentRole:
            if (column < static_cast<int>(list.columnAlignments.size()))
                return list.columnAlignments[column].toInt();
            return {};
        case Qt::DecorationRole:
            if (const QPixmap* picture = list.imageOf(column, cell.image))
                return *picture;
            return {};
        // Boxes appear only in column 0 and only under the CheckBoxes style; an empty QVariant
        // elsewhere shows no box.
        case Qt::CheckStateRole:
            if (column == 0 && (list.extendedStyle & CheckBoxes))
                return row.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default: return {};
        }
    }

    // Takes only a check state in column 0, whatever the style; a partial state is stored as
    // unchecked. The dataChanged it emits is what DataList turns into itemChecked.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0)
            return false;
        rows[index.row()].checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (index.column() == 0 && (list.extendedStyle & CheckBoxes))
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(headings.size()))
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return headings[section];
        if (role == Qt::TextAlignmentRole && section < static_cast<int>(list.columnAlignments.size()))
            return list.columnAlignments[section].toInt();
        return {};
    }

    // One insertion for the whole batch: with 3 rows shown and 2 added, the views hear of rows 3
    // to 4. The rows are moved out, so the caller clears `added` afterwards.
    void Append(std::vector<Row>& added)
    {
        if (added.empty())
            return;
        const int first = static_cast<int>(rows.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        std::move(added.begin(), added.end(), std::back_inserter(rows));
        endInsertRows();
    }

    void Remove(int first, int count)
    {
        // An empty range is skipped, since beginRemoveRows needs first ≤ last; RemoveAllItems on
        // an empty list stays silent.
        if (count <= 0)
            return;
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        endRemoveRows();
    }

    // An empty column at `column`, in these rows and in the batched ones.
    void InsertColumn(int column, const QString& heading, std::vector<Row>& batched)
    {
        beginInsertColumns(QModelIndex(), column, column);
        headings.insert(headings.begin() + column, heading);
        // Batched rows get the cell too, so they still hold one cell per heading when they are
        // appended.
        for (std::vector<Row>* some : {&rows, &batched}) {
            for (Row& row : *some)
                row.cells.insert(row.cells.begin() + column, Cell{});
        }
        endInsertColumns();
    }

    void SetHeading(int column, const QString& heading)
    {
        headings[column] = heading;
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    void Changed(int row, int column, int role) { emit dataChanged(index(row, column), index(row, column), {role}); }

    // Every row may look different in `roles`: the view, the style or the image lists changed.
    void Restyle(const QList<int>& roles)
    {
        // Skipped on an empty model, where index(0, 0) would be invalid.
        if (!rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
    }

    std::vector<Row> rows;
    // One per column; the model always has a first column.
    std::vector<QString> headings{QString()};

private:
    const DataList& list;
};

// Batches nest, and only the end of the outermost one appends: an outer and an inner Batch around
// 100 AddItem calls give one insertion of 100 rows when the outer ends.
DataList::Batch::Batch(DataList& owner) : list(owner)
{
    ++list.batches;
}

DataList::Batch::~Batch()
{
    if (--list.batches > 0)
        return;
    list.model->Append(list.batched);
    list.batched.clear();
}

DataList::DataList() = default;

DataList::~DataList() = default;

bool DataList::Create(View initialView, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setFocusPolicy(Qt::TabFocus);

    // The model comes first; SetView and applyStyles, run at the end, use it and both views.
    model = new Rows(*this);
    iconView = new QListView;
    iconView->setViewMode(QListView::IconMode);
    iconView->setIconSize(kLargeImage);
    iconView->setGridSize(QSize(120, 136));
    iconView->setResizeMode(QListView::Adjust);
    iconView->setMovement(QListView::Static);
    iconView->setWordWrap(true);
    reportView = new QTableView;
    reportView->verticalHeader()->hide();
    reportView->horizontalHeader()->setHighlightSections(false);
    reportView->horizontalHeader()->setSectionsClickable(true);
    reportView->horizontalHeader()->setStretchLastSection(false);
    reportView->verticalHeader()->setDefaultSectionSize(22);
    reportView->setIconSize(kSmallImage);
    reportView->setWordWrap(false);
    // Only the report view gets the model here; SetView decides whether the icon view follows it.
    reportView->setModel(model);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(iconView), static_cast<QAbstractItemView*>(reportView)}) {
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setFont(Ui::MakeFont(12));
        // The filter on both viewports feeds eventFilter, which reports clicks only for the view
        // that shows.
        v->viewport()->installEventFilter(this);
    }
    connect(reportView->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataList::columnClicked);
    // Turns check changes in column 0 into one itemChecked per row. An empty role list (all roles)
    // also passes, and applyStyles' Restyle names CheckStateRole, so it emits itemChecked for
    // every shown row.
    connect(model, &Rows::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                if (first.column() != 0)
                    return;
                for (int row = first.row(); row <= last.row(); ++row)
                    emit itemChecked(row, GetCheck(row));
            });

    auto* layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconView);
    layout->addWidget(reportView);
    SetView(initialView);
    applyStyles();
    return true;
}

void DataList::SetView(View newView)
{
    view = newView;
    // The icon view lays out every row it is given, so it follows the rows only while it shows.
    Rows* iconRows = view == View::Icon ? model : nullptr;
    if (iconView->model() != iconRows)
        iconView->setModel(iconRows);
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(currentView());
    // Which image list applies and which columns show images depend on the view, so every row's
    // decoration is refreshed.
    model->Restyle({Qt::DecorationRole});
}

QAbstractItemView* DataList::currentView() const
{
    return view == View::Icon ? static_cast<QAbstractItemView*>(iconView) : static_cast<QAbstractItemView*>(reportView);
}

void DataList::SetExtendedStyle(unsigned styles)
{
    extendedStyle = styles;
    applyStyles();
}

void DataList::applyStyles()
{
    reportView->setShowGrid(extendedStyle & GridLines);
    reportView->setSelectionBehavior((extendedStyle & FullRowSelect) ? QAbstractItemView::SelectRows
                                                                     : QAbstractItemView::SelectItems);
    // Without check boxes no row stays checked.
    if (!(extendedStyle & CheckBoxes)) {
        // Cleared directly, not through setData; the shown rows are reported by the Restyle that
        // follows, the batched ones never.
        for (std::vector<Row>* some : {&model->rows, &batched}) {
            for (Row& row : *some)
                row.checked = false;
        }
    }
    model->Restyle({Qt::CheckStateRole, Qt::DecorationRole});
}

int DataList::InsertColumn(int column, const std::wstring& heading, int width, Qt::Alignment alignment)
{
    // Valid positions run from 0 to the column count, so the first call must use column 0:
    // InsertColumn(0, …) then InsertColumn(1, …) gives two columns; a first call with column 1
    // returns -1.
    if (column < 0 || column > static_cast<int>(columnAlignments.size()))
        return -1;
    // The model always has a first column; the first inserted column takes it over.
    if (columnAlignments.empty()) {
        columnAlignments.push_back(alignment);
        model->SetHeading(column, Ui::ToQt(heading));
    } else {
        columnAlignments.insert(columnAlignments.begin() + column, alignment);
        model->InsertColumn(column, Ui::ToQt(heading), batched);
    }
    // The width reaches only the report view; the icon view has no columns.
    reportView->setColumnWidth(column, width);
    return column;
}

// Counts inserted columns: 0 before the first InsertColumn, though the model already has its one
// column.
int DataList::GetColumnCount() const
{
    return static_cast<int>(columnAlignments.size());
}

// Replaces any earlier large list. Indexes follow load order: with all six files they run 0 to 5;
// a file that fails gets -1 and those after it move down by one.
void DataList::InitLargeImageList()
{
    largeImages = std::make_unique<ImageList>();
    g_excelImage = AddBitmap(kLargeImage, imagePath(L"/excel.bmp"));
    g_excelNewImage = AddBitmap(kLargeImage, imagePath(L"/excelNew.bmp"));
    g_musicImage = AddBitmap(kLargeImage, imagePath(L"/music.bmp"));
    g_musicNewImage = AddBitmap(kLargeImage, imagePath(L"/musicNew.bmp"));
    g_pictImage = AddBitmap(kLargeImage, imagePath(L"/pict.bmp"));
    g_pictNewImage = AddBitmap(kLargeImage, imagePath(L"/pictNew.bmp"));
    model->Restyle({Qt::DecorationRole});
}

void DataList::InitSmallImageList()
{
    smallImages = std::make_unique<ImageList>();
    // The blank takes index 0, so sounds.bmp is 1 when both load; the blank's own index is not
    // kept.
    AddBitmap(kSmallImage, imagePath(L"/blank.bmp"));
    g_soundsImage = AddBitmap(kSmallImage, imagePath(L"/sounds.bmp"));
    model->Restyle({Qt::DecorationRole});
}

int DataList::AddBitmap(QSize size, const std::wstring& path)
{
    // Returns -1 when the chosen list has not been created or the file does not load; otherwise
    // the picture, stretched to `size` without keeping its aspect, gets the next index.
    ImageList* list = size.width() == kLargeImage.width() ? largeImages.get() : smallImages.get();
    const QPixmap picture(Ui::ToQt(path));
    if (!list || picture.isNull())
        return -1;
    list->push_back(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return static_cast<int>(list->size()) - 1;
}

const QPixmap* DataList::imageOf(int column, int image) const
{
    const ImageList* list = view == View::Icon ? largeImages.get() : smallImages.get();
    // Column 0 may always show an image, other columns only in the report view under
    // SubItemImages; an index outside the current list gives none.
    const bool shown = column == 0 || (view == View::Report && (extendedStyle & SubItemImages));
    if (!shown || !list || image < 0 || image >= static_cast<int>(list->size()))
        return nullptr;
    return &(*list)[image];
}

int DataList::insertRow(void* data, int image, const std::wstring& text)
{
    // The new row's index is the count before it, shown and batched together; SetSubItemText
    // writes into this row.
    lastRow = GetItemCount();
    Row row;
    // One empty cell per heading, so a row added before any InsertColumn still has its column 0.
    row.cells.resize(model->headings.size());
    row.cells[0] = Cell{Ui::ToQt(text), image};
    rowData.push_back(data);
    if (batches > 0) {
        batched.push_back(std::move(row));
    } else {
        std::vector<Row> one;
        one.push_back(std::move(row));
        model->Append(one);
    }
    return lastRow;
}

int DataList::AddItem(const std::wstring& text)
{
    return insertRow(nullptr, -1, text);
}

int DataList::AddItemWithData(void* data, const std::wstring& text)
{
    return insertRow(data, -1, text);
}

int DataList::AddItemWithImage(void* data, int image, const std::wstring& text)
{
    return insertRow(data, image, text);
}

int DataList::SetSubItemText(const std::wstring& text, int column)
{
    // Returns 1 when the cell exists, 0 for a missing row or a column past the row's cells.
    return SetItemText(lastRow, column, text) ? 1 : 0;
}

bool DataList::RemoveItem(int row)
{
    // rowData holds one entry per row, so an out-of-range row leaves both it and the rows
    // untouched.
    if (row >= 0 && row < static_cast<int>(rowData.size()))
        rowData.erase(rowData.begin() + row);
    const int shown = model->rowCount();
    if (row < 0 || row >= GetItemCount())
        return false;
    // Indexes past the shown rows address the batch: with 5 shown, row 6 is batched[1].
    if (row < shown)
        model->Remove(row, 1);
    else
        batched.erase(batched.begin() + (row - shown));
    return true;
}

bool DataList::RemoveAllItems()
{
    // Pending batched rows go too, so an open Batch appends only rows added after this call.
    rowData.clear();
    batched.clear();
    model->Remove(0, model->rowCount());
    return true;
}

void* DataList::GetFirstCheckedData() const
{
    // The lowest checked row wins; null when no row is checked or that row's pointer is null.
    for (int row = 0; row < GetItemCount(); ++row) {
        if (GetCheck(row))
            return row < static_cast<int>(rowData.size()) ? rowData[row] : nullptr;
    }
    return nullptr;
}

int DataList::GetItemCount() const
{
    return model->rowCount() + static_cast<int>(batched.size());
}

const DataList::Row* DataList::rowAt(int index) const
{
    const int shown = model->rowCount();
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return index < shown ? &model->rows[index] : &batched[index - shown];
}

DataList::Row* DataList::rowAt(int index)
{
    return const_cast<Row*>(std::as_const(*this).rowAt(index));
}

const DataList::Cell* DataList::cell(int row, int column) const
{
    const Row* found = rowAt(row);
    if (!found || column < 0 || column >= static_cast<int>(found->cells.size()))
        return nullptr;
    return &found->cells[column];
}

DataList::Cell* DataList::cell(int row, int column)
{
    return const_cast<Cell*>(std::as_const(*this).cell(row, column));
}

std::wstring DataList::GetItemText(int row, int column) const
{
    const Cell* found = cell(row, column);
    return found ? Ui::FromQt(found->text) : std::wstring();
}

bool DataList::SetItemText(int row, int column, const std::wstring& text)
{
    Cell* found = cell(row, column);
    if (!found)
        return false;
    found->text = Ui::ToQt(text);
    // A batched row changes silently; the views see the new text when the batch is appended.
    if (row < model->rowCount())
        model->Changed(row, column, Qt::DisplayRole);
    return true;
}

bool DataList::SetItemImage(int row, int column, int image)
{
    Cell* found = cell(row, column);
    if (!found)
        return false;
    found->image = image;
    if (row < model->rowCount())
        model->Changed(row, column, Qt::DecorationRole);
    return true;
}

int DataList::GetItemImage(int row, int column) const
{
    const Cell* found = cell(row, column);
    return found ? found->image : -1;
}

bool DataList::GetCheck(int row) const
{
    const Row* found = rowAt(row);
    return found && found->checked;
}

void DataList::SetCheck(int row, bool checked)
{
    // Shown rows go through setData, whose dataChanged yields itemChecked; batched rows are set
    // here and emit it directly, so each path emits once.
    if (row >= 0 && row < model->rowCount()) {
        model->setData(model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        return;
    }
    if (Row* found = rowAt(row)) {
        found->checked = checked;
        emit itemChecked(row, checked);
    }
}

int DataList::GetSelectedRow() const
{
    const QModelIndexList selected = currentView()->selectionModel()->selectedIndexes();
    // The row of the first selected index, or -1 when nothing is selected; single selection leaves
    // at most one.
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool DataList::eventFilter(QObject* watched, QEvent* event)
{
    const bool release = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Only left-button releases and double clicks on the showing view count; a click on empty
    // space reports row and column -1.
    if ((release || doubleClick) && watched == currentView()->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = currentView()->indexAt(mouse->position().toPoint());
            const int row = index.isValid() ? index.row() : -1;
            const int column = index.isValid() ? index.column() : -1;
            // Reported after the view has handled the click, check box included.
            QMetaObject::invokeMethod(
                this,
                [this, doubleClick, row, column] {
                    if (doubleClick)
                        emit itemDoubleClicked(row, column);
                    else
                        emit itemClicked(row, column);
                },
                Qt::QueuedConnection);
        }
    }
    // The event is never consumed, so the view still handles it. A double click arrives as
    // release, double click, release, giving itemClicked, itemDoubleClicked, itemClicked.
    return QWidget::eventFilter(watched, event);
}
