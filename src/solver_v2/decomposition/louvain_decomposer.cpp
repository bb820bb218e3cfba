#include "solver_v2/decomposition/louvain_decomposer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exceptions/errors.h"

namespace morvalen::solver {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

std::uint64_t hashOf(const std::vector<std::uint32_t>& labels) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const auto label : labels) hash = (hash ^ label) * 1099511628211ULL;
    return hash;
}

// Clusters made of graph nodes (by index), with their weights in that graph.
SessionCluster clusterOf(std::int64_t id, const std::vector<std::size_t>& nodes, const SessionGraph& graph,
                         double internal, double external) {
    SessionCluster cluster;
    cluster.id = id;
    for (const auto node : nodes) cluster.sessions.push_back(graph.node(node).session);
    cluster.internalWeight = internal;
    cluster.externalWeight = external;
    return cluster;
}

}  // namespace

std::vector<SessionCluster> LouvainDecomposer::decompose(const SessionGraph& graph, int depth,
                                                         const YieldHook& yield) const {
    const auto n = graph.nodeCount();
    if (n == 0) return {};
    // A community is named by the node that started it; its label is that node's label, which is
    // unique within the whole decomposition, so two communities can never be confused.
    std::vector<std::size_t> community(n);
    std::vector<double> communityDegree(n);
    for (std::size_t i = 0; i < n; ++i) {
        community[i] = i;
        communityDegree[i] = graph.degree(i);
    }
    const double m = graph.totalEdgeWeight();

    // The rows without their zero entries, in row order, as one flat table: a pass then costs
    // the edges, not n², and the sums towards communities stay whole numbers (weights are small
    // integers, so they add up exactly). A dense school has millions of entries here: the table
    // is sized once (growing it step by step cost a stretch of 190 ms on one), and the event loop
    // gets a turn on the way.
    std::vector<std::uint32_t> rowStart(n + 1, 0);
    std::size_t entries = 0;
    for (std::size_t i = 0; i < n; ++i) entries += graph.row(i).size();
    std::vector<std::uint32_t> neighbour;
    std::vector<std::uint32_t> edgeWeight;
    neighbour.reserve(entries);
    edgeWeight.reserve(entries);
    constexpr std::size_t entriesPerYield = std::size_t{1} << 18;
    std::size_t sinceYield = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& edge : graph.row(i)) {
            neighbour.push_back(edge.to);
            edgeWeight.push_back(edge.weight);
        }
        rowStart[i + 1] = static_cast<std::uint32_t>(neighbour.size());
        sinceYield += graph.row(i).size();
        if (sinceYield >= entriesPerYield) {
            sinceYield = 0;
            yield();
        }
    }
    std::vector<std::uint32_t> label(n);
    for (std::size_t i = 0; i < n; ++i) label[i] = static_cast<std::uint32_t>(community[i]);

    std::vector<std::uint64_t> towards(n, 0);
    std::vector<std::uint32_t> met;
    // A pass depends on the labels alone, so labels met again after an earlier pass repeat from
    // there in a cycle: the labels the last pass would leave are read off the cycle, and only the
    // event loop's turns of the passes left are still given. A densely tied school otherwise runs
    // all its passes through the same few states.
    std::vector<std::vector<std::uint32_t>> seen{label};
    std::unordered_multimap<std::uint64_t, std::size_t> seenByHash{{hashOf(label), 0}};
    bool moved = true;
    for (int pass = 0; pass < maxPasses && moved; ++pass) {
        yield();
        moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            // A pass over thousands of sessions gives the event loop a turn on the way too.
            if ((i + 1) % 2048 == 0) yield();
            const auto own = label[i];
            const double k = graph.degree(i);
            met.clear();
            for (auto e = rowStart[i]; e < rowStart[i + 1]; ++e) {
                const auto c = label[neighbour[e]];
                if (towards[c] == 0) met.push_back(c);
                towards[c] += edgeWeight[e];
            }
            std::uint32_t chosen = 0;
            bool found = false;
            double best = 0.0;
            for (const auto c : met) {
                if (c == own) continue;
                const double gain =
                    m == 0.0 ? 0.0 : static_cast<double>(towards[c]) / m - communityDegree[c] * k / (2.0 * m * m);
                if (gain > best) {
                    best = gain;
                    chosen = c;
                    found = true;
                }
            }
            for (const auto c : met) towards[c] = 0;
            if (found) {
                communityDegree[own] -= k;
                communityDegree[chosen] += k;
                label[i] = chosen;
                moved = true;
            }
        }
        if (!moved) break;
        const auto hash = hashOf(label);
        std::optional<std::size_t> again;
        for (auto [at, end] = seenByHash.equal_range(hash); at != end; ++at) {
            if (seen[at->second] == label) again = at->second;
        }
        const auto done = static_cast<std::size_t>(pass) + 1;
        if (again) {
            const std::size_t period = done - *again;
            const auto last = static_cast<std::size_t>(maxPasses);
            label = seen[*again + (last - *again) % period];
            for (std::size_t left = done; left < last; ++left) yield();
            break;
        }
        seenByHash.emplace(hash, seen.size());
        seen.push_back(label);
    }
    for (std::size_t i = 0; i < n; ++i) community[i] = label[i];
    auto clusters = _buildClusters(community, graph);
    clusters = _enforceMinimumSize(std::move(clusters), graph);
    return _enforceMaximumSize(clusters, depth, graph, yield);
}

std::vector<SessionCluster> LouvainDecomposer::_buildClusters(const std::vector<std::size_t>& communities,
                                                              const SessionGraph& graph) const {
    std::vector<std::size_t> order;
    std::vector<std::vector<std::size_t>> members(communities.size());
    for (std::size_t i = 0; i < communities.size(); ++i) {
        const auto c = communities[i];
        if (members[c].empty()) order.push_back(c);
        members[c].push_back(i);
    }
    std::vector<SessionCluster> clusters;
    for (const auto c : order) {
        clusters.push_back(clusterOf(graph.node(c).label, members[c], graph,
                                     _calculateInternalWeight(members[c], graph),
                                     _calculateExternalWeight(members[c], graph)));
    }
    return clusters;
}

double LouvainDecomposer::_calculateInternalWeight(const std::vector<std::size_t>& nodes,
                                                   const SessionGraph& graph) const {
    return _weightsOf(nodes, graph).first;
}

double LouvainDecomposer::_calculateExternalWeight(const std::vector<std::size_t>& nodes,
                                                   const SessionGraph& graph) const {
    return _weightsOf(nodes, graph).second;
}

std::pair<double, double> LouvainDecomposer::_weightsOf(const std::vector<std::size_t>& nodes,
                                                        const SessionGraph& graph) {
    std::vector<char> inside(graph.nodeCount(), 0);
    for (const auto node : nodes) inside[node] = 1;
    std::uint64_t twiceInternal = 0;
    std::uint64_t external = 0;
    for (const auto node : nodes) {
        for (const auto& edge : graph.row(node)) (inside[edge.to] ? twiceInternal : external) += edge.weight;
    }
    return {static_cast<double>(twiceInternal / 2), static_cast<double>(external)};
}

std::vector<std::size_t> LouvainDecomposer::_nodesOf(const SessionCluster& cluster, const SessionGraph& graph) {
    std::vector<std::size_t> nodes;
    nodes.reserve(cluster.sessions.size());
    for (const auto& session : cluster.sessions) {
        if (!session) continue;
        if (const auto index = graph.indexOf(session->id())) nodes.push_back(*index);
    }
    return nodes;
}

SessionCluster LouvainDecomposer::_mergeAndRecalculateWeights(const std::vector<SessionCluster>& clusters,
                                                              const SessionGraph& graph) const {
    if (clusters.empty()) throw ArgumentError("Cannot merge empty cluster list");
    SessionCluster merged;
    merged.id = clusters.front().id;
    for (const auto& cluster : clusters) {
        merged.sessions.insert(merged.sessions.end(), cluster.sessions.begin(), cluster.sessions.end());
    }
    const auto nodes = _nodesOf(merged, graph);
    merged.internalWeight = _calculateInternalWeight(nodes, graph);
    merged.externalWeight = _calculateExternalWeight(nodes, graph);
    return merged;
}

std::vector<SessionCluster> LouvainDecomposer::_enforceMinimumSize(std::vector<SessionCluster> clusters,
                                                                   const SessionGraph& graph) const {
    const auto small = [](const SessionCluster& cluster) { return cluster.size() < minClusterSize; };
    if (clusters.empty() || std::none_of(clusters.begin(), clusters.end(), small)) return clusters;
    std::vector<SessionCluster> large;
    std::vector<SessionCluster> smalls;
    for (auto& cluster : clusters) (small(cluster) ? smalls : large).push_back(std::move(cluster));
    if (large.empty()) return {_mergeAndRecalculateWeights(smalls, graph)};
    // Each large cluster keeps a tag; every node knows the tag of the large cluster holding it, so
    // the coupling of a small cluster to all large ones is one walk over its own edges.
    std::vector<std::size_t> tagOf(large.size());
    std::vector<std::size_t> owner(graph.nodeCount(), none);
    for (std::size_t i = 0; i < large.size(); ++i) {
        tagOf[i] = i;
        for (const auto node : _nodesOf(large[i], graph)) owner[node] = i;
    }
    // The merges below add the parts' weights, so they start from the graph's own figures.
    {
        std::vector<std::size_t> cluster(graph.nodeCount(), none);
        std::vector<SessionCluster*> parts;
        for (auto& c : large) parts.push_back(&c);
        for (auto& c : smalls) parts.push_back(&c);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            for (const auto node : _nodesOf(*parts[p], graph)) cluster[node] = p;
        }
        std::vector<std::uint64_t> twiceInternal(parts.size(), 0);
        std::vector<std::uint64_t> external(parts.size(), 0);
        for (std::size_t node = 0; node < graph.nodeCount(); ++node) {
            const auto p = cluster[node];
            if (p == none) continue;
            for (const auto& edge : graph.row(node))
                (cluster[edge.to] == p ? twiceInternal[p] : external[p]) += edge.weight;
        }
        for (std::size_t p = 0; p < parts.size(); ++p) {
            auto* part = parts[p];
            part->internalWeight = static_cast<double>(twiceInternal[p] / 2);
            part->externalWeight = static_cast<double>(external[p]);
        }
    }
    std::vector<std::uint64_t> towards(large.size(), 0);
    for (auto& cluster : smalls) {
        const auto nodes = _nodesOf(cluster, graph);
        std::fill(towards.begin(), towards.end(), 0);
        for (const auto node : nodes) {
            for (const auto& edge : graph.row(node)) {
                if (owner[edge.to] != none) towards[owner[edge.to]] += edge.weight;
            }
        }
        std::size_t found = none;
        double best = 0.0;
        for (std::size_t i = 0; i < large.size(); ++i) {
            const double coupling = static_cast<double>(towards[tagOf[i]]);
            if (coupling > best) {
                best = coupling;
                found = i;
            }
        }
        if (found == none) {
            large.push_back(std::move(cluster));
            tagOf.push_back(towards.size());
            for (const auto node : nodes) owner[node] = towards.size();
            towards.push_back(0);
            continue;
        }
        // Removed by position, not by id: ids say nothing about which sessions a cluster holds.
        // The weights follow from the parts: the edges between them turn from external to internal.
        SessionCluster merged;
        merged.id = large[found].id;
        merged.sessions = large[found].sessions;
        merged.sessions.insert(merged.sessions.end(), cluster.sessions.begin(), cluster.sessions.end());
        merged.internalWeight = large[found].internalWeight + cluster.internalWeight + best;
        merged.externalWeight = large[found].externalWeight + cluster.externalWeight - 2.0 * best;
        const auto tag = tagOf[found];
        for (const auto node : nodes) owner[node] = tag;
        large.erase(large.begin() + static_cast<std::ptrdiff_t>(found));
        tagOf.erase(tagOf.begin() + static_cast<std::ptrdiff_t>(found));
        large.push_back(std::move(merged));
        tagOf.push_back(tag);
    }
    return large;
}

std::vector<SessionCluster> LouvainDecomposer::_enforceMaximumSize(const std::vector<SessionCluster>& clusters,
                                                                   int depth, const SessionGraph& graph,
                                                                   const YieldHook& yield) const {
    std::vector<SessionCluster> result;
    for (const auto& cluster : clusters) {
        if (cluster.size() <= maxClusterSize) {
            result.push_back(cluster);
        } else if (depth < maxDepth) {
            const auto subgraph = _buildSubgraph(cluster, graph);
            std::vector<SessionCluster> parts;
            for (auto& part : decompose(subgraph, depth + 1, yield)) {
                if (part.size() > maxClusterSize) {
                    for (auto& chunk : _forceSplit(part, subgraph)) parts.push_back(std::move(chunk));
                } else {
                    parts.push_back(std::move(part));
                }
            }
            // The subgraph knows only the edges inside this cluster: a part tied to the rest of
            // the school through a teacher or a group alone would count as independent there and
            // be placed last, into whatever the others left. Its weights come from this graph.
            for (auto& part : parts) {
                const auto [internal, external] = _weightsOf(_nodesOf(part, graph), graph);
                part.internalWeight = internal;
                part.externalWeight = external;
                result.push_back(std::move(part));
            }
        } else {
            for (auto& chunk : _forceSplit(cluster, graph)) result.push_back(std::move(chunk));
        }
    }
    return result;
}

SessionGraph LouvainDecomposer::_buildSubgraph(const SessionCluster& cluster, const SessionGraph& graph) const {
    SessionGraph subgraph;
    const auto nodes = _nodesOf(cluster, graph);
    std::vector<std::size_t> local(graph.nodeCount(), none);
    for (std::size_t a = 0; a < nodes.size(); ++a) {
        const auto& parent = graph.node(nodes[a]);
        subgraph.addNode(parent.session, parent.fixed, parent.label);
        local[nodes[a]] = a;
    }
    // Pairs in ascending local order, so the subgraph's rows are added sorted.
    std::vector<std::pair<std::size_t, SessionGraph::Weight>> later;
    for (std::size_t a = 0; a < nodes.size(); ++a) {
        later.clear();
        for (const auto& edge : graph.row(nodes[a])) {
            const auto b = local[edge.to];
            if (b != none && b > a) later.emplace_back(b, edge.weight);
        }
        std::sort(later.begin(), later.end());
        for (const auto& [b, weight] : later) subgraph.appendEdge(a, b, weight);
    }
    return subgraph;
}

std::vector<SessionCluster> LouvainDecomposer::_forceSplit(const SessionCluster& cluster,
                                                           const SessionGraph& graph) const {
    std::vector<SessionCluster> chunks;
    const auto nodes = _nodesOf(cluster, graph);
    for (std::size_t first = 0, number = 0; first < nodes.size(); first += chunkSize, ++number) {
        const auto last = std::min(nodes.size(), first + chunkSize);
        const std::vector<std::size_t> chunk(nodes.begin() + static_cast<std::ptrdiff_t>(first),
                                             nodes.begin() + static_cast<std::ptrdiff_t>(last));
        chunks.push_back(clusterOf(cluster.id * 1000 + static_cast<std::int64_t>(number), chunk, graph,
                                   _calculateInternalWeight(chunk, graph), _calculateExternalWeight(chunk, graph)));
    }
    return chunks;
}

}  // namespace morvalen::solver
