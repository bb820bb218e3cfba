#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

// One node per session to place.
struct SessionNode {
    SessionPtr session;
    bool fixed = false;
    // The node's community label when a decomposition starts: unique within a whole
    // decomposition (a subgraph keeps its parent's labels).
    std::int64_t label = 0;

    std::string toString() const;
    friend bool operator==(const SessionNode& a, const SessionNode& b) {
        return a.session && b.session && a.session->id() == b.session->id();
    }
};

// The undirected weighted graph of the sessions to place, as one row of edges per node (each
// row ascending by neighbour index; every edge weight is a whole number up to 430). Memory and
// every walk cost the edges, not n². Built once, then only read: nodes first, then weights, then
// queries.
class SessionGraph {
public:
    using Weight = std::uint16_t;

    // Adds a node in order; its label defaults to its index. Throws StateError once weights exist.
    std::size_t addNode(SessionPtr session, bool fixed, std::optional<std::int64_t> label = std::nullopt);
    // Stores the weight in both rows; 0 removes the edge.
    void setWeight(std::size_t a, std::size_t b, Weight weight);

    std::size_t nodeCount() const { return _nodes.size(); }
    const std::vector<SessionNode>& nodes() const noexcept { return _nodes; }
    const SessionNode& node(std::size_t index) const { return _nodes[index]; }
    std::optional<std::size_t> indexOf(const std::string& id) const;
    SessionList sessions() const;

    struct Edge {
        std::uint32_t to;
        Weight weight;
    };
    using Row = std::vector<Edge>;

    Weight weight(std::size_t a, std::size_t b) const;
    // The edges of a node, ascending by neighbour index.
    const Row& row(std::size_t index) const { return _rows[index]; }
    // Appends an edge to both rows; the caller guarantees that b is above every neighbour already
    // in a's row and a above every neighbour in b's row (the builders add pairs in ascending
    // order), which keeps both rows sorted without a search.
    void appendEdge(std::size_t a, std::size_t b, Weight weight);
    double weightBetween(const std::string& a, const std::string& b) const;
    // Neighbours of a node in row order (ascending node index, the order the builder adds edges).
    std::vector<std::size_t> neighbours(std::size_t index) const;

    double degree(std::size_t index) const;
    // 0 for an id not in the graph.
    double getNodeDegree(const std::string& id) const;
    double totalEdgeWeight() const;
    std::size_t edgeCount() const;

    std::string toString() const;

private:
    void _computeDegrees() const;
    static void _setInRow(Row& row, std::uint32_t to, Weight weight);

    std::vector<SessionNode> _nodes;
    std::unordered_map<std::string, std::size_t> _index;
    std::vector<Row> _rows;
    bool _hasEdges = false;
    mutable std::vector<double> _degreeCache;
    mutable std::optional<double> _totalWeightCache;
};

}  // namespace morvalen::solver
