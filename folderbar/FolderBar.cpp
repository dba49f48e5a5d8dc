#include "folderbar/FolderBar.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace quillon::folderbar {

FolderBar::FolderBar(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    tree_->setCurrentIndex(model_->index(QDir::homePath()));
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setMouseTracking(true);
    list_->setResizeMode(QListView::Adjust);
    addWidget(tree_);
    addWidget(list_);
    setStretchFactor(1, 1);
    setSizes({125, 600});
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { emit folderSelected(model_->filePath(index)); });
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { emit thumbChanged(list_->row(item)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { emit thumbChanged(row); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { emit thumbOpen(list_->row(item)); });
}

void FolderBar::SetListing(const std::string&, const std::vector<std::string>& names, std::vector<std::string>*) {
    list_->clear();
    for (const std::string& name : names) list_->addItem(QString::fromStdString(name));
}

void FolderBar::Start() {}
void FolderBar::Stop() {}

void FolderBar::SetCellSize(int width, int height) { list_->setGridSize(QSize(width, height)); }

void FolderBar::SelectFolder(const QString& path) {
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    emit folderSelected(model_->filePath(index));
}

bool FolderBar::ListVisible() const { return list_->isVisibleTo(window()) && isVisibleTo(window()); }

}  // namespace quillon::folderbar
