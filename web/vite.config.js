import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vite';

export default defineConfig({
  plugins: [sveltekit()],
  // WebKitGTK fetches modulepreloaded modules twice; the page loads its modules on demand.
  build: { modulePreload: false },
  test: { include: ['src/**/*.test.ts'], environment: 'node' },
});
