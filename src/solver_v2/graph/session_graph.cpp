/*
 * Stores an undirected weighted graph as sorted adjacency rows, with every edge entered once in
 * each endpoint's row. Nodes come first, since the first stored weight closes the node list; edges
 * follow through a searching insert or a plain append. Lookups by pair rely on the rows being
 * sorted, and lookups by session id go through an index map to the node's position. Degrees and
 * the total weight are computed on first request and then cached, so they should be asked for only
 * once the edges are complete.
 */
#include "solver_v2/graph/session_graph.h"

#include <algorithm>
#include <cstdio>

#include "exceptions/errors.h"

namespace morvalen::solver {

std::string SessionNode::toString() const {
    return "SessionNode(" + (session ? session->name() : std::string()) + ", fixed: " + (fixed ? "true" : "false") +
           ")";
}

std::size_t SessionGraph::addNode(SessionPtr session, bool fixed, std::optional<std::int64_t> label) {
    if (_hasEdges) throw StateError("SessionGraph: nodes must be added before edges");
    const auto index = _nodes.size();
    // Read the id before the pointer is moved into the node, which leaves it null.
    const auto id = session ? session->id() : std::string();
    _nodes.push_back(SessionNode{std::move(session), fixed, label.value_or(static_cast<std::int64_t>(index))});
    // With a repeated id, emplace keeps the earlier entry, so lookups by id find the first node
    // while the later one is reachable by index only.
    _index.emplace(id, index);
    _rows.emplace_back();
    return index;
}

// Keeps the row sorted and free of zero weights and duplicates. In a row with neighbours 2 and 5,
// setting 3 inserts it between them, setting 5 overwrites its weight, and setting 5 to 0 erases
// it. A zero for an absent neighbour changes nothing.
void SessionGraph::_setInRow(Row& row, std::uint32_t to, Weight weight) {
    const auto at =
        std::lower_bound(row.begin(), row.end(), to, [](const Edge& e, std::uint32_t t) { return e.to < t; });
    if (at != row.end() && at->to == to) {
        if (weight == 0) {
            row.erase(at);
        } else {
            at->weight = weight;
        }
    } else if (weight != 0) {
        row.insert(at, Edge{to, weight});
    }
}

void SessionGraph::setWeight(std::size_t a, std::size_t b, Weight weight) {
    if (a == b || a >= _nodes.size() || b >= _nodes.size()) return;
    // Even a zero weight closes the node list here, unlike in appendEdge, which returns before
    // setting the flag.
    _hasEdges = true;
    _setInRow(_rows[a], static_cast<std::uint32_t>(b), weight);
    _setInRow(_rows[b], static_cast<std::uint32_t>(a), weight);
}

void SessionGraph::appendEdge(std::size_t a, std::size_t b, Weight weight) {
    if (a == b || a >= _nodes.size() || b >= _nodes.size() || weight == 0) return;
    _hasEdges = true;
    // No search for an existing entry: appending the same pair twice would store two edges, and an
    // out-of-order one would break the binary search in weight().
    _rows[a].push_back(Edge{static_cast<std::uint32_t>(b), weight});
    _rows[b].push_back(Edge{static_cast<std::uint32_t>(a), weight});
}

SessionGraph::Weight SessionGraph::weight(std::size_t a, std::size_t b) const {
    if (a >= _rows.size()) return 0;
    const auto& row = _rows[a];
    const auto to = static_cast<std::uint32_t>(b);
    const auto at =
        std::lower_bound(row.begin(), row.end(), to, [](const Edge& e, std::uint32_t t) { return e.to < t; });
    // Unconnected pairs, a node with itself and unknown indices all read as 0.
    return at != row.end() && at->to == to ? at->weight : Weight{0};
}

std::optional<std::size_t> SessionGraph::indexOf(const std::string& id) const {
    const auto found = _index.find(id);
    if (found == _index.end()) return std::nullopt;
    return found->second;
}

SessionList SessionGraph::sessions() const {
    SessionList list;
    list.reserve(_nodes.size());
    for (const auto& node : _nodes) list.push_back(node.session);
    return list;
}

double SessionGraph::weightBetween(const std::string& a, const std::string& b) const {
    const auto first = indexOf(a);
    const auto second = indexOf(b);
    if (!first || !second) return 0.0;
    return weight(*first, *second);
}

std::vector<std::size_t> SessionGraph::neighbours(std::size_t index) const {
    std::vector<std::size_t> list;
    if (index >= _rows.size()) return list;
    list.reserve(_rows[index].size());
    for (const auto& edge : _rows[index]) list.push_back(edge.to);
    return list;
}

void SessionGraph::_computeDegrees() const {
    // The cache counts as valid when its length matches the node count. A weight changed after the
    // first query does not refresh it.
    if (_degreeCache.size() == _nodes.size()) return;
    const auto n = _nodes.size();
    _degreeCache.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Summed in 64 bits, as a node with many edges can exceed the 16-bit range of a single
        // weight.
        std::uint64_t sum = 0;
        for (const auto& edge : _rows[i]) sum += edge.weight;
        _degreeCache[i] = static_cast<double>(sum);
    }
}

double SessionGraph::degree(std::size_t index) const {
    _computeDegrees();
    return index < _degreeCache.size() ? _degreeCache[index] : 0.0;
}

double SessionGraph::getNodeDegree(const std::string& id) const {
    const auto index = indexOf(id);
    return index ? degree(*index) : 0.0;
}

double SessionGraph::totalEdgeWeight() const {
    if (!_totalWeightCache) {
        double sum = 0.0;
        for (std::size_t i = 0; i < _nodes.size(); ++i) sum += degree(i);
        // Each edge is in two degrees, hence the halving. Edges 0-1 of 100 and 1-2 of 40 give
        // degrees 100, 140 and 40, which sum to 280 and make a total of 140.
        _totalWeightCache = sum / 2.0;
    }
    return *_totalWeightCache;
}

std::size_t SessionGraph::edgeCount() const {
    std::size_t entries = 0;
    for (const auto& row : _rows) entries += row.size();
    return entries / 2;
}

std::string SessionGraph::toString() const {
    char total[64];
    std::snprintf(total, sizeof total, "%.1f", totalEdgeWeight());
    return "SessionGraph(nodes: " + std::to_string(_nodes.size()) + ", edges: " + std::to_string(edgeCount()) +
           ", totalWeight: " + total + ")";
}

}  // namespace morvalen::solver
