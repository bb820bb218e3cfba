#pragma once

// The rules of the object list without any widget: which owner (generator) the list shows, the
// search, the sort, the busy flag, the rows with their cells and buttons, every text of every
// state, and add, edit and delete as tasks. The view draws what it finds here and forwards input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "environment/data_environment.h"
#include "interfaces/messages_hook.h"
#include "interfaces/task.h"
#include "messaging/message_bus.h"
#include "objects/course.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "services/localization/app_strings.h"
#include "ui/config/entity_configuration.h"
#include "utils/change_notifier.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

struct ObjectListColumn {
    std::string label;
    std::string key;
    bool numeric = false;
};

// One object of the table: its name and the buttons it offers. Its cells are read when the row
// is first drawn (cellsOf), so a refresh costs only the rows in view.
struct ObjectListRow {
    std::string name;
    bool editable = false;
    bool deletable = false;
};

enum class ObjectListBody { noGenerator, busy, table, empty };

// The fixed texts of one list, read from the configuration's labels when the list is made.
struct ObjectListTexts {
    std::string noGenerator;
    std::string searchHint;
    std::string searchLabel;
    std::string clearSearch;
    std::string addEntity;
    std::string addNew;
    std::string loading;
    std::string emptyState;
    std::string actions;
    std::string editTooltip;
    std::string deleteTooltip;
    std::string managementView;
    std::string statistics;
    std::string deleteTitle;
    std::string icon;
};

// Asks the user whether to delete: (title, question) → true for Delete.
using ObjectListDeleteQuestion = std::function<Task<bool>(std::string title, std::string question)>;
// Where user messages go at the moment they are shown; null shows nothing.
using ObjectListMessages = std::function<MessagesHook*()>;

// The kind-free face of the list, which the view works with.
class ObjectListModelBase : public ChangeNotifier {
public:
    ~ObjectListModelBase() override { *_alive = false; }

    const ObjectListTexts& texts() const noexcept { return _texts; }
    const std::vector<ObjectListColumn>& columns() const noexcept { return _columns; }
    const std::vector<ObjectListRow>& rows() const noexcept { return _rows; }
    // The row's cells in column order, read once per refresh; empty for a row out of range.
    const std::vector<Cell>& cellsOf(std::size_t row) {
        static const std::vector<Cell> none;
        if (row >= _rows.size()) return none;
        if (_cells.size() != _rows.size()) _cells.assign(_rows.size(), std::nullopt);
        if (!_cells[row]) _readCellBlock(row);
        return *_cells[row];
    }
    const std::shared_ptr<MVObject>& generator() const noexcept { return _generator; }
    bool busy() const noexcept { return _busy; }
    bool isShown() const noexcept { return _shown; }
    // The lower-cased search text.
    const std::string& query() const noexcept { return _query; }
    const std::string& sortKey() const noexcept { return _sortKey; }
    bool ascending() const noexcept { return _ascending; }
    // The column that shows the sort direction: none when no column has the sort key.
    std::optional<std::size_t> sortColumnIndex() const {
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            if (!_sortKey.empty() && _columns[i].key == _sortKey) return i;
        }
        return std::nullopt;
    }
    ObjectListBody body() const {
        if (!_generator) return ObjectListBody::noGenerator;
        // The rows stay in sight behind an open add or edit dialog (its buttons are off while
        // busy); the spinner stands only where there is nothing to show.
        if (_busy && _rows.empty()) return ObjectListBody::busy;
        return _rows.empty() ? ObjectListBody::empty : ObjectListBody::table;
    }
    // With a query "No professors match "abc"." (and a clear button), else the empty-state text
    // (and an add button).
    std::string emptyText() const {
        if (_query.empty()) return _texts.emptyState;
        return appStrings().objectGeneratorListNoMatch(_lowerPlural, _query);
    }
    // Label and value of each statistic; shown only under a table that is not busy.
    const std::vector<std::pair<std::string, std::string>>& statistics() const noexcept { return _statistics; }
    bool showsStatistics() const { return body() == ObjectListBody::table && !_statistics.empty(); }
    // How many refreshes have read the objects (tests count coalescing).
    std::size_t refreshCount() const noexcept { return _refreshCount; }

    // Every change of the search text: the query is its lower-cased form.
    void setQuery(std::string_view text) {
        std::string lowered = text::toLower(text);
        if (lowered == _query) return;
        _query = std::move(lowered);
        refresh();
    }
    void clearSearch() {
        _query.clear();
        refresh();
    }
    // A tap on a heading: that column ascending, or the current one the other way round.
    void sortBy(std::size_t column) {
        if (column >= _columns.size()) return;
        if (_columns[column].key == _sortKey) {
            _ascending = !_ascending;
        } else {
            _sortKey = _columns[column].key;
            _ascending = true;
        }
        refresh();
    }
    // Given by a view that refreshes once per frame: a refresh that falls due is announced here,
    // and the view runs it with refreshIfDue, instead of the executor at its next turn.
    void setRefreshRequest(std::function<void()> request) { _refreshRequest = std::move(request); }
    void refreshIfDue() {
        if (_refreshDue && _shown) refresh();
    }
    // Reads the objects anew and notifies the view.
    void refresh() {
        _refreshDue = false;
        _reviewGenerator();
        _cells.clear();
        _readRows();
        ++_refreshCount;
        notifyListeners();
    }

    virtual Task<void> add(std::shared_ptr<EntityDialogs> dialogs) = 0;
    virtual Task<void> edit(std::size_t row, std::shared_ptr<EntityDialogs> dialogs) = 0;
    virtual Task<void> remove(std::size_t row, ObjectListDeleteQuestion ask) = 0;
    // The view closed: no more refreshes, messages or selection handling.
    virtual void close() = 0;

protected:
    ObjectListModelBase() = default;

    // One refresh at the next idle moment for any number of notifications before it.
    void _scheduleRefresh(Executor& executor) {
        if (_refreshDue || !_shown) return;
        _refreshDue = true;
        if (_refreshRequest) {
            _refreshRequest();
            return;
        }
        std::weak_ptr<bool> alive = _alive;
        executor.post([alive, this] {
            const auto living = alive.lock();
            if (!living || !*living || !_refreshDue || !_shown) return;
            refresh();
        });
    }
    void _setBusy(bool busy) {
        _busy = busy;
        if (_shown) refresh();
    }

    virtual void _reviewGenerator() = 0;
    virtual void _readRows() = 0;
    virtual std::vector<Cell> _readCells(std::size_t row) const = 0;
    // The cells of the row and of the rows after it that a view draws next, read together so
    // one look-up scope serves them all.
    virtual void _readCellBlock(std::size_t row) = 0;

    ObjectListTexts _texts;
    std::vector<ObjectListColumn> _columns;
    std::vector<ObjectListRow> _rows;
    std::vector<std::optional<std::vector<Cell>>> _cells;
    std::vector<std::pair<std::string, std::string>> _statistics;
    std::shared_ptr<MVObject> _generator;
    std::string _query;
    std::string _sortKey;
    bool _ascending = true;
    bool _busy = false;
    bool _shown = true;
    bool _refreshDue = false;
    std::size_t _refreshCount = 0;
    std::function<void()> _refreshRequest;
    std::string _lowerSingular;
    std::string _lowerPlural;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The list of one kind of object T, as its EntityConfiguration describes it. Made once per
// shown list, held by a shared_ptr (its tasks keep it alive until their dialogs have closed).
template <typename T>
class ObjectListModel : public ObjectListModelBase, public std::enable_shared_from_this<ObjectListModel<T>> {
public:
    using Item = std::shared_ptr<T>;

    ObjectListModel(EntityConfiguration<T> configuration, std::shared_ptr<DataEnvironment> environment,
                    std::shared_ptr<MessageBus> bus, ObjectListMessages messages)
        : _config(std::move(configuration)),
          _environment(std::move(environment)),
          _bus(std::move(bus)),
          _messages(std::move(messages)) {
        const S s = appStrings();
        _lowerSingular = text::toLower(_config.entityName);
        _lowerPlural = text::toLower(_config.entityNamePlural);
        _texts.noGenerator = s.objectGeneratorListSelectFromTree(_lowerSingular);
        _texts.searchHint = s.objectGeneratorListSearchEntitiesHint(_lowerPlural);
        _texts.searchLabel = s.objectGeneratorListSearchEntities(_lowerPlural);
        _texts.clearSearch = s.objectGeneratorListClearSearch();
        _texts.addEntity = s.objectGeneratorListAddEntity(_config.entityName);
        _texts.addNew = s.objectGeneratorListAddNew(_lowerSingular);
        _texts.loading = s.objectGeneratorListLoadingEntities(_lowerPlural);
        _texts.emptyState = _config.emptyStateMessage;
        _texts.actions = s.objectGeneratorListActions();
        _texts.editTooltip = s.profileMgmtPanelEditProfile(_lowerSingular);
        _texts.deleteTooltip = s.objectGeneratorListDeleteEntity(_lowerSingular);
        _texts.managementView = s.objectGeneratorListManagementView(_config.entityNamePlural);
        _texts.statistics = s.objectGeneratorListStatistics();
        _texts.deleteTitle = s.objectGeneratorListDeleteEntity(_config.entityName);
        _texts.icon = _config.icon;
        for (const auto& column : _config.columns) _columns.push_back({column.label, column.key, column.numeric});
        if (!_config.columns.empty()) {
            _sortKey = _config.columns.front().key;
            _ascending = true;
        }
        if (_bus) {
            _subscription = _bus->subscribe(
                treeSelectionTopic, [this](const Message& map) { _handleTreeSelection(map); }, true);
        }
        if (_environment) {
            _environmentConnection = _environment->addListener([this] { _scheduleRefresh(_environment->executor()); });
        }
        _initializeGenerator();
    }
    ~ObjectListModel() override { close(); }
    ObjectListModel(const ObjectListModel&) = delete;
    ObjectListModel& operator=(const ObjectListModel&) = delete;

    const EntityConfiguration<T>& configuration() const noexcept { return _config; }
    // The objects of the rows, in row order.
    const std::vector<Item>& items() const noexcept { return _items; }

    void close() override {
        if (!_shown) return;
        _shown = false;
        _refreshDue = false;
        if (_bus && _subscription) _bus->unsubscribe(treeSelectionTopic, _subscription);
        _subscription = {};
        _environmentConnection.disconnect();
    }

    Task<void> add(std::shared_ptr<EntityDialogs> dialogs) override {
        const auto self = this->shared_from_this();
        auto generator = _generator;
        if (!generator) {
            LogSink::write("Cannot add object: no valid generator");
            co_return;
        }
        _setBusy(true);
        std::set<const T*> before;
        std::optional<std::string> failure;
        Item returned;
        try {
            for (const auto& item : _config.getList(generator)) before.insert(item.get());
            auto opening = _config.addDialogBuilder(*dialogs, *_environment, generator);
            returned = co_await opening;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (_shown && returned && !failure) {
            _traceAddResult(*returned, generator);
            try {
                const Item stored = _config.addObject(generator, returned);
                if (stored && before.count(stored.get()) > 0) {
                    _message(&MessagesHook::showError, appStrings().objectGeneratorListAddFailed(),
                             appStrings().objectGeneratorListDuplicateName(_lowerSingular, returned->getName()));
                } else {
                    LogSink::write("ObjectGeneratorList: Entity added via configuration: " + returned->getName());
                    LogSink::write(_config.entityName + " added: " + returned->getName());
                    if (_shown) refresh();
                    DeveloperLog::trace("=== ObjectGeneratorList._addObject() END (SUCCESS) ===");
                }
            } catch (const std::exception& error) {
                LogSink::write(std::string("ObjectGeneratorList: Error calling addObject: ") + error.what());
                DeveloperLog::trace("=== ObjectGeneratorList._addObject() END (error) ===");
                failure = error.what();
            }
        }
        if (failure && _shown) {
            LogSink::write("Error adding " + _lowerSingular + ": " + *failure);
            _message(&MessagesHook::showError, appStrings().objectGeneratorListAddFailed(),
                     appStrings().objectGeneratorListErrorAdding(_lowerSingular, *failure));
        }
        _setBusy(false);
    }

    Task<void> edit(std::size_t row, std::shared_ptr<EntityDialogs> dialogs) override {
        const auto self = this->shared_from_this();
        auto generator = _generator;
        if (!generator) {
            LogSink::write("Cannot edit object: no valid generator");
            co_return;
        }
        if (row >= _items.size()) co_return;
        const Item item = _items[row];
        _setBusy(true);
        std::optional<std::string> failure;
        try {
            auto opening = _config.editDialogBuilder(*dialogs, *_environment, generator, item);
            const Item returned = co_await opening;
            if (returned && _shown) {
                if (_config.updateObject) _config.updateObject(generator, returned);
                LogSink::write(_config.entityName + " updated: " + returned->getName());
                refresh();
            }
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure && _shown) {
            LogSink::write("Error editing " + _lowerSingular + ": " + *failure);
            _message(&MessagesHook::showError, appStrings().objectGeneratorListEditFailed(),
                     appStrings().objectGeneratorListErrorEditing(_lowerSingular, *failure));
        }
        _setBusy(false);
    }

    Task<void> remove(std::size_t row, ObjectListDeleteQuestion ask) override {
        const auto self = this->shared_from_this();
        auto generator = _generator;
        if (!generator) {
            LogSink::write("Cannot delete object: no valid generator");
            co_return;
        }
        if (!_shown || row >= _items.size()) co_return;
        const Item item = _items[row];
        const S s = appStrings();
        std::optional<std::string> failure;
        bool confirmed = false;
        try {
            if (const auto reason = _config.cannotDeleteReason(item)) {
                _message(&MessagesHook::showWarning, s.objectGeneratorListCannotDelete(), *reason);
                co_return;
            }
            std::string question = s.objectGeneratorListDeleteConfirm(_lowerSingular);
            if (_config.hasRelationships(item)) question += "\n\n" + _config.relationshipWarning(item);
            auto asking = ask(_texts.deleteTitle, std::move(question));
            confirmed = co_await asking;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure) {
            LogSink::write("Error in delete operation: " + *failure);
            if (_shown) {
                _message(&MessagesHook::showError, s.objectGeneratorListDeleteFailed(),
                         s.objectGeneratorListErrorGeneric(*failure));
            }
            co_return;
        }
        if (!confirmed || !_shown) co_return;
        _setBusy(true);
        const std::string name = item->getName();
        try {
            if (_config.removeObject(generator, item->id)) {
                LogSink::write(_config.entityName + " deleted: " + name);
                _message(&MessagesHook::showSuccess, s.objectGeneratorListEntityDeleted(_config.entityName),
                         s.objectGeneratorListEntityRemoved(_config.entityName, name));
            } else {
                _message(&MessagesHook::showError, s.objectGeneratorListDeleteFailed(),
                         s.objectGeneratorListDeleteNotRemoved(_lowerSingular, name));
            }
        } catch (const std::exception& error) {
            LogSink::write("Error deleting " + _lowerSingular + ": " + error.what());
            _message(&MessagesHook::showError, s.objectGeneratorListDeleteFailed(),
                     s.objectGeneratorListErrorDeleting(_lowerSingular, error.what()));
        }
        _setBusy(false);
    }

private:
    using Show = void (MessagesHook::*)(const std::string&, const std::optional<std::string>&);

    void _message(Show show, const std::string& title, const std::string& description) {
        if (!_shown || !_messages) return;
        if (MessagesHook* hook = _messages()) (hook->*show)(title, description);
    }

    void _initializeGenerator() {
        try {
            if (auto found = _config.getGeneratorFromTreeSelection(*_environment, std::nullopt)) {
                _generator = std::move(found);
                refresh();
            }
        } catch (const std::exception& error) {
            LogSink::write(std::string("Generator requires tree selection: ") + error.what());
        }
        if (_refreshCount == 0) refresh();
    }

    void _handleTreeSelection(const Message& map) {
        if (!_shown) return;
        try {
            auto message = TreeSelectionMessage::fromMap(map);
            auto found = _config.getGeneratorFromTreeSelection(*_environment, message);
            _selection = std::move(message);
            _generator = std::move(found);
            refresh();
        } catch (const std::exception& error) {
            LogSink::write(std::string("Error handling tree selection: ") + error.what());
        }
    }

    // The document's school, or one of its courses.
    bool _generatorHeld(const std::shared_ptr<MVObject>& generator) const {
        const auto& school = _environment->school();
        if (!generator || !school) return false;
        if (generator == school) return true;
        for (const auto& course : school->courses()) {
            if (course == generator) return true;
        }
        return false;
    }

    // A generator the document no longer holds (school replaced, course deleted elsewhere) would
    // swallow every add: ask the configuration again, and keep none when that is stale too.
    void _reviewGenerator() override {
        if (!_generator || _generatorHeld(_generator)) return;
        std::shared_ptr<MVObject> found;
        try {
            found = _config.getGeneratorFromTreeSelection(*_environment, _selection);
        } catch (const std::exception& error) {
            LogSink::write(std::string("Generator requires tree selection: ") + error.what());
        }
        _generator = _generatorHeld(found) ? found : nullptr;
    }

    void _readRows() override {
        _items.clear();
        _rows.clear();
        _statistics.clear();
        if (!_generator) return;
        try {
            // Filters and sort keys ask the school for every row: its id look-ups answer from maps
            // while nothing changes it.
            std::optional<SchoolLookupScope> lookups;
            _openLookups(lookups);
            std::vector<Item> items = _config.getList(_generator);
            if (!_query.empty()) {
                std::erase_if(items, [this](const Item& item) { return !_config.searchMatcher(item, _query); });
            }
            if (!_sortKey.empty() && !_config.columns.empty()) {
                const ColumnConfig<T>* column = &_config.columns.front();
                for (const auto& candidate : _config.columns) {
                    if (candidate.key == _sortKey) column = &candidate;
                }
                // Stable both ways: equal rows keep the configuration's order.
                const auto& compare = column->comparator;
                if (column->sortCount) {
                    items = _sortedByKey(std::move(items), column->sortCount);
                } else if (column->sortText) {
                    items = _sortedByKey(std::move(items), column->sortText);
                } else if (_ascending) {
                    std::stable_sort(items.begin(), items.end(),
                                     [&compare](const Item& a, const Item& b) { return compare(a, b) < 0; });
                } else {
                    std::stable_sort(items.begin(), items.end(),
                                     [&compare](const Item& a, const Item& b) { return compare(b, a) < 0; });
                }
            }
            std::vector<ObjectListRow> rows;
            rows.reserve(items.size());
            for (const auto& item : items) {
                ObjectListRow row;
                row.name = item->getName();
                row.editable = static_cast<bool>(_config.updateObject);
                row.deletable = !_config.cannotDeleteReason(item).has_value();
                rows.push_back(std::move(row));
            }
            for (const auto& stat : _config.stats) _statistics.emplace_back(stat.label, stat.value(items));
            _items = std::move(items);
            _rows = std::move(rows);
        } catch (const std::exception& error) {
            LogSink::write(std::string("Error getting objects: ") + error.what());
            _items.clear();
            _rows.clear();
            _statistics.clear();
        }
    }

    void _openLookups(std::optional<SchoolLookupScope>& scope) const {
        if (_environment && _environment->school()) scope.emplace(*_environment->school());
    }

    void _readCellBlock(std::size_t row) override {
        constexpr std::size_t blockRows = 32;
        std::optional<SchoolLookupScope> lookups;
        _openLookups(lookups);
        const std::size_t end = std::min(_rows.size(), row + blockRows);
        for (std::size_t next = row; next < end; ++next) {
            if (!_cells[next]) _cells[next] = _readCells(next);
        }
    }

    // Each item's key read once, then a stable sort of the keys: ties keep the list's order both ways.
    template <typename KeyOf>
    std::vector<Item> _sortedByKey(std::vector<Item> items, const KeyOf& keyOf) const {
        using Key = std::decay_t<decltype(keyOf(items.front()))>;
        std::vector<std::pair<Key, std::size_t>> keys;
        keys.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(keyOf(items[i]), i);
        const bool ascending = _ascending;
        std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        std::vector<Item> sorted;
        sorted.reserve(items.size());
        for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
        return sorted;
    }

    std::vector<Cell> _readCells(std::size_t row) const override {
        std::vector<Cell> cells;
        if (row >= _items.size()) return cells;
        cells.reserve(_config.columns.size());
        try {
            for (const auto& column : _config.columns) cells.push_back(column.cellBuilder(_items[row]));
        } catch (const std::exception& error) {
            LogSink::write(std::string("Error getting objects: ") + error.what());
            cells.resize(_config.columns.size());
        }
        return cells;
    }

    void _traceAddResult(const T& returned, const std::shared_ptr<MVObject>& generator) const {
        if (!DeveloperLog::enabled()) return;
        DeveloperLog::trace("=== ObjectGeneratorList._addObject() RESULT ===");
        DeveloperLog::trace("  " + _config.entityName + ": " + returned.getName() +
                            " (ID: " + std::to_string(returned.id) + ")");
        DeveloperLog::trace("  Generator: " + generator->className() + " (hash " +
                            std::to_string(reinterpret_cast<std::uintptr_t>(generator.get())) + ")");
        if (const auto course = std::dynamic_pointer_cast<Course>(generator)) {
            DeveloperLog::trace("  Course groups: " + std::to_string(course->studentGroups().size()) +
                                ", lectures: " + std::to_string(course->courseLectures().size()));
        }
    }

    EntityConfiguration<T> _config;
    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<MessageBus> _bus;
    ObjectListMessages _messages;
    std::optional<TreeSelectionMessage> _selection;
    std::vector<Item> _items;
    MessageSubscription _subscription;
    Connection _environmentConnection;
};

}  // namespace morvalen
