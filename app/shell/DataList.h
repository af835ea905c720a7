#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QListView;
class QTableView;
class QAbstractItemView;

// Image indices of the shared image lists, as the list built last gave them; -1 when that
// bitmap failed to load.
extern int g_excelImage;
extern int g_excelNewImage;
extern int g_musicImage;
extern int g_musicNewImage;
extern int g_pictImage;
extern int g_pictNewImage;
extern int g_soundsImage;

// The list control of all data pages: rows of text in an icon view or a report view with
// columns, optional check boxes, the shared image lists, and one untyped data pointer per row
// that the list stores but never reads or frees. UI thread only; tasks hand their changes to
// the UI thread (UiThread::Run).
class DataList : public QWidget {
    Q_OBJECT
    class Rows;

public:
    // Rows added while a Batch lives join the list together when the last Batch ends: one change
    // of the list however many rows, so its view lays them out and paints them once. Meanwhile
    // every operation sees them as rows of the list.
    class Batch {
    public:
        explicit Batch(DataList& list);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        DataList& list;
    };

    enum class View { Icon, Report };
    enum ExtendedStyle : unsigned { CheckBoxes = 1, GridLines = 2, FullRowSelect = 4, SubItemImages = 8 };
    using ImageList = std::vector<QPixmap>;

    DataList();
    ~DataList() override;

    bool Create(View view, const QRect& rect, QWidget* parent, int id);
    void SetView(View view);
    View GetView() const { return view; }
    void SetExtendedStyle(unsigned styles);
    unsigned GetExtendedStyle() const { return extendedStyle; }
    // Adds a report-view column; returns its index, -1 when `column` is past the end.
    int InsertColumn(int column, const std::wstring& heading, int width, Qt::Alignment alignment = Qt::AlignHCenter);
    int GetColumnCount() const;

    void InitLargeImageList();
    void InitSmallImageList();
    // Loads the bitmap scaled to `size` into the large list (width 96) or the small list;
    // its index, -1 when it fails to load or the list does not exist.
    int AddBitmap(QSize size, const std::wstring& path);

    int AddItem(const std::wstring& text);
    int AddItemWithData(void* data, const std::wstring& text);
    int AddItemWithImage(void* data, int image, const std::wstring& text);
    // Sets a column of the row added last; nonzero on success.
    int SetSubItemText(const std::wstring& text, int column);
    bool RemoveItem(int row);
    bool RemoveAllItems();
    void* GetFirstCheckedData() const;

    int GetItemCount() const;
    std::wstring GetItemText(int row, int column) const;
    bool SetItemText(int row, int column, const std::wstring& text);
    bool SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    bool GetCheck(int row) const;
    void SetCheck(int row, bool checked);
    // The selected row, -1 when none.
    int GetSelectedRow() const;

    std::unique_ptr<ImageList> largeImages;
    std::unique_ptr<ImageList> smallImages;
    int lastRow = 0;
    std::vector<void*> rowData;

signals:
    // A row's check box changed, by the user or by SetCheck.
    void itemChecked(int row, bool checked);
    // A click on the list: the row and column under the mouse, -1 on empty space.
    void itemClicked(int row, int column);
    void itemDoubleClicked(int row, int column);
    void columnClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cell;
    struct Row;

    int insertRow(void* data, int image, const std::wstring& text);
    // A row of the list, one added in a batch too, and its cells; null outside the list.
    const Row* rowAt(int index) const;
    Row* rowAt(int index);
    const Cell* cell(int row, int column) const;
    Cell* cell(int row, int column);
    // The picture of a cell's image in the current view; null when it shows none.
    const QPixmap* imageOf(int column, int image) const;
    void applyStyles();
    QAbstractItemView* currentView() const;

    Rows* model = nullptr;
    // Rows added in a batch, to join the list when it ends.
    std::vector<Row> batched;
    int batches = 0;
    QListView* iconView = nullptr;
    QTableView* reportView = nullptr;
    View view = View::Icon;
    unsigned extendedStyle = 0;
    std::vector<Qt::Alignment> columnAlignments;
};
