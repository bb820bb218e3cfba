#include "solver_v2/graph/session_graph.h"

#include <cstdio>

#include "exceptions/errors.h"

namespace morvalen::solver {

std::string SessionNode::toString() const {
    return "SessionNode(" + (session ? session->name() : std::string()) + ", fixed: " + (fixed ? "true" : "false") + ")";
}

std::size_t SessionGraph::addNode(SessionPtr session, bool fixed, std::optional<std::int64_t> label) {
    if (!_matrix.empty()) throw StateError("SessionGraph: nodes must be added before edges");
    const auto index = _nodes.size();
    const auto id = session ? session->id() : std::string();
    _nodes.push_back(SessionNode{std::move(session), fixed, label.value_or(static_cast<std::int64_t>(index))});
    _index.emplace(id, index);
    return index;
}

void SessionGraph::_ensureMatrix() {
    if (_matrix.empty()) _matrix.assign(_nodes.size() * _nodes.size(), Weight{0});
}

void SessionGraph::setWeight(std::size_t a, std::size_t b, Weight weight) {
    if (a == b || a >= _nodes.size() || b >= _nodes.size()) return;
    _ensureMatrix();
    _matrix[a * _nodes.size() + b] = weight;
    _matrix[b * _nodes.size() + a] = weight;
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
    if (_matrix.empty()) return list;
    const auto n = _nodes.size();
    const Weight* row = &_matrix[index * n];
    for (std::size_t j = 0; j < n; ++j) {
        if (row[j] > 0) list.push_back(j);
    }
    return list;
}

void SessionGraph::_computeDegrees() const {
    if (_degreeCache.size() == _nodes.size()) return;
    const auto n = _nodes.size();
    _degreeCache.assign(n, 0.0);
    if (_matrix.empty()) return;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t sum = 0;
        const Weight* row = &_matrix[i * n];
        for (std::size_t j = 0; j < n; ++j) sum += row[j];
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
        _totalWeightCache = sum / 2.0;
    }
    return *_totalWeightCache;
}

std::size_t SessionGraph::edgeCount() const {
    std::size_t entries = 0;
    for (const auto weight : _matrix) {
        if (weight > 0) ++entries;
    }
    return entries / 2;
}

std::string SessionGraph::toString() const {
    char total[64];
    std::snprintf(total, sizeof total, "%.1f", totalEdgeWeight());
    return "SessionGraph(nodes: " + std::to_string(_nodes.size()) + ", edges: " + std::to_string(edgeCount()) +
           ", totalWeight: " + total + ")";
}

}  // namespace morvalen::solver
