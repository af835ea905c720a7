#include "app/shell/DataList.h"

#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTableView>

#include "app/shell/UiSupport.h"
#include "util/Paths.h"

int g_excelImage = -1;
int g_excelNewImage = -1;
int g_musicImage = -1;
int g_musicNewImage = -1;
int g_pictImage = -1;
int g_pictNewImage = -1;
int g_soundsImage = -1;

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
const QSize kLargeImage(96, 96);
const QSize kSmallImage(13, 21);
const std::wstring kImageFolder = L"/res/imageList";

std::wstring imagePath(const wchar_t* name)
{
    return Util::GetRootFilePath() + kImageFolder + name;
}

} // namespace

DataList::DataList() = default;

DataList::~DataList() = default;

bool DataList::Create(View initialView, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setFocusPolicy(Qt::TabFocus);

    model = new QStandardItemModel(0, 1, this);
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
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(iconView), static_cast<QAbstractItemView*>(reportView)}) {
        v->setModel(model);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setFont(Ui::MakeFont(12));
        v->viewport()->installEventFilter(this);
    }
    connect(reportView->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataList::columnClicked);
    connect(model, &QStandardItemModel::dataChanged, this,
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
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(currentView());
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            applyImage(model->item(row, column));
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
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* first = model->item(row, 0);
        first->setCheckable(extendedStyle & CheckBoxes);
        if (!(extendedStyle & CheckBoxes))
            first->setData(QVariant(), Qt::CheckStateRole);
        else if (!first->data(Qt::CheckStateRole).isValid())
            first->setCheckState(Qt::Unchecked);
        for (int column = 1; column < model->columnCount(); ++column)
            applyImage(model->item(row, column));
    }
}

int DataList::InsertColumn(int column, const std::wstring& heading, int width, Qt::Alignment alignment)
{
    if (column < 0 || column > static_cast<int>(columnAlignments.size()))
        return -1;
    // The model always has a first column; the first inserted column takes it over.
    if (!columnAlignments.empty() || model->columnCount() == 0)
        model->insertColumn(column);
    columnAlignments.insert(columnAlignments.begin() + column, alignment);
    model->setHorizontalHeaderItem(column, new QStandardItem(Ui::ToQt(heading)));
    model->horizontalHeaderItem(column)->setTextAlignment(alignment);
    reportView->setColumnWidth(column, width);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->item(row, column)) {
            auto* cell = new QStandardItem;
            cell->setData(-1, kImageRole);
            model->setItem(row, column, cell);
        }
        model->item(row, column)->setTextAlignment(alignment);
    }
    return column;
}

int DataList::GetColumnCount() const
{
    return static_cast<int>(columnAlignments.size());
}

void DataList::InitLargeImageList()
{
    largeImages = std::make_unique<ImageList>();
    g_excelImage = AddBitmap(kLargeImage, imagePath(L"/excel.bmp"));
    g_excelNewImage = AddBitmap(kLargeImage, imagePath(L"/excelNew.bmp"));
    g_musicImage = AddBitmap(kLargeImage, imagePath(L"/music.bmp"));
    g_musicNewImage = AddBitmap(kLargeImage, imagePath(L"/musicNew.bmp"));
    g_pictImage = AddBitmap(kLargeImage, imagePath(L"/pict.bmp"));
    g_pictNewImage = AddBitmap(kLargeImage, imagePath(L"/pictNew.bmp"));
    SetView(view);
}

void DataList::InitSmallImageList()
{
    smallImages = std::make_unique<ImageList>();
    AddBitmap(kSmallImage, imagePath(L"/blank.bmp"));
    g_soundsImage = AddBitmap(kSmallImage, imagePath(L"/sounds.bmp"));
    SetView(view);
}

int DataList::AddBitmap(QSize size, const std::wstring& path)
{
    ImageList* list = size.width() == kLargeImage.width() ? largeImages.get() : smallImages.get();
    const QPixmap picture(Ui::ToQt(path));
    if (!list || picture.isNull())
        return -1;
    list->push_back(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return static_cast<int>(list->size()) - 1;
}

int DataList::insertRow(void* data, bool withData, int image, const std::wstring& text)
{
    lastRow = model->rowCount();
    QList<QStandardItem*> cells;
    for (int column = 0; column < model->columnCount(); ++column) {
        auto* cell = new QStandardItem;
        cell->setData(-1, kImageRole);
        if (column < static_cast<int>(columnAlignments.size()))
            cell->setTextAlignment(columnAlignments[column]);
        cells.append(cell);
    }
    cells[0]->setText(Ui::ToQt(text));
    cells[0]->setData(image, kImageRole);
    cells[0]->setToolTip(Ui::ToQt(text));
    if (extendedStyle & CheckBoxes) {
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(Qt::Unchecked);
    }
    model->appendRow(cells);
    if (model->rowCount() != lastRow + 1)
        return -1;
    // A cell knows its column only once it is in the model.
    applyImage(cells[0]);
    rowData.push_back(withData ? data : nullptr);
    return lastRow;
}

int DataList::AddItem(const std::wstring& text)
{
    return insertRow(nullptr, false, -1, text);
}

int DataList::AddItemWithData(void* data, const std::wstring& text)
{
    return insertRow(data, true, -1, text);
}

int DataList::AddItemWithImage(void* data, int image, const std::wstring& text)
{
    return insertRow(data, true, image, text);
}

int DataList::SetSubItemText(const std::wstring& text, int column)
{
    return SetItemText(lastRow, column, text) ? 1 : 0;
}

bool DataList::RemoveItem(int row)
{
    if (row >= 0 && row < static_cast<int>(rowData.size()))
        rowData.erase(rowData.begin() + row);
    return row >= 0 && model->removeRow(row);
}

bool DataList::RemoveAllItems()
{
    rowData.clear();
    model->removeRows(0, model->rowCount());
    return true;
}

void* DataList::GetFirstCheckedData() const
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (GetCheck(row))
            return row < static_cast<int>(rowData.size()) ? rowData[row] : nullptr;
    }
    return nullptr;
}

int DataList::GetItemCount() const
{
    return model->rowCount();
}

QStandardItem* DataList::item(int row, int column) const
{
    return model->item(row, column);
}

std::wstring DataList::GetItemText(int row, int column) const
{
    const QStandardItem* cell = item(row, column);
    return cell ? Ui::FromQt(cell->text()) : std::wstring();
}

bool DataList::SetItemText(int row, int column, const std::wstring& text)
{
    QStandardItem* cell = item(row, column);
    if (!cell)
        return false;
    cell->setText(Ui::ToQt(text));
    return true;
}

bool DataList::SetItemImage(int row, int column, int image)
{
    QStandardItem* cell = item(row, column);
    if (!cell)
        return false;
    cell->setData(image, kImageRole);
    applyImage(cell);
    return true;
}

int DataList::GetItemImage(int row, int column) const
{
    const QStandardItem* cell = item(row, column);
    return cell ? cell->data(kImageRole).toInt() : -1;
}

void DataList::applyImage(QStandardItem* cell) const
{
    if (!cell)
        return;
    const int image = cell->data(kImageRole).toInt();
    const ImageList* list = view == View::Icon ? largeImages.get() : smallImages.get();
    const bool shown = cell->column() == 0 || (view == View::Report && (extendedStyle & SubItemImages));
    if (shown && list && image >= 0 && image < static_cast<int>(list->size()))
        cell->setData(list->at(image), Qt::DecorationRole);
    else
        cell->setData(QVariant(), Qt::DecorationRole);
}

bool DataList::GetCheck(int row) const
{
    const QStandardItem* cell = item(row, 0);
    return cell && cell->checkState() == Qt::Checked;
}

void DataList::SetCheck(int row, bool checked)
{
    if (QStandardItem* cell = item(row, 0))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int DataList::GetSelectedRow() const
{
    const QModelIndexList selected = currentView()->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool DataList::eventFilter(QObject* watched, QEvent* event)
{
    const bool release = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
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
    return QWidget::eventFilter(watched, event);
}
