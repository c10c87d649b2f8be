#pragma once

#include "framework/core/QXDirectoryService.h"
#include "framework/core/QXUtf.h"

#include <string>

// The portable directory service over two fixed roots, for tests of the
// framework core. An empty root text makes that root fail with NotAvailable.
class QXTestDirectoryService : public QXDirectoryService {
public:
    QXTestDirectoryService(std::string resourceRoot, std::string userRoot)
        : m_resourceRoot(std::move(resourceRoot)), m_userRoot(std::move(userRoot)) {}

    QXResult GetResourceDirectory(LQXPath& path) override { return Root(m_resourceRoot, path); }
    QXResult GetUserDirectory(LQXPath& path) override { return Root(m_userRoot, path); }

private:
    static QXResult Root(const std::string& root, LQXPath& path) {
        if (root.empty())
            return QXResult::NotAvailable;
        path = LQXPath(ToWide(root));
        return QXResult::Ok;
    }
    std::string m_resourceRoot;
    std::string m_userRoot;
};
